// The outline-extrude-batch command: reads the options, finds the converter, the
// checker and the tables, gives the batch a display and a shader cache it can write
// (shader_cache.h), runs it, and prints one line per table on standard output, the
// progress on standard error and a summary at the end.
// Every write is checked: a report that cannot be written stops the batch as an
// interrupt would, and never ends in status 0. The stop signals are held from the start
// to the end, so that the batch always ends in order: the summary, then the list.
#pragma once

namespace outline_extrude::batch {

// Exit statuses of the batch command.
constexpr int BatchSucceeded = 0;         // every table converted or skipped
constexpr int BatchTableFailed = 1;       // some table failed (or a folder was unreadable)
constexpr int BatchUsageError = 2;        // bad options, or no converter or display to be had
constexpr int BatchOutputFailed = 2;      // the report could not be written in full
constexpr int BatchCouldNotGoOn = 2;      // a converter could not be started, or the
                                          // private display ended twice: no more tables
constexpr int InterruptStatusBase = 128;  // stopped by signal s (SIGHUP, SIGINT, SIGTERM): 128 + s

// Runs the command and returns its exit status.
int RunBatchCommand(int argc, const char* const argv[]);

}  // namespace outline_extrude::batch
