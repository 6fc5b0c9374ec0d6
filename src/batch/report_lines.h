// Report lines: the text outline-extrude-batch prints on standard output, one line for
// each table as it finishes ("maps/a.csv: ok, 58 files, 9.4 s") and a summary at the
// end. Decodes a converter's exit status through the stage table of the converter.
// Formats only: nothing is printed here.
#pragma once

#include "batch/check_output.h"

#include <string>
#include <vector>

namespace outline_extrude::batch {

enum class TableResult {
  Converted,  // the converter exited 0
  Failed,     // it exited with another status
  Killed,     // a signal ended it
  Stopped,    // it was running when the batch was interrupted, and did not finish
  Skipped,    // --skip-done found its outputs up to date
  Refused,    // --strict: the check warned, so the table was not converted
};

// True for the results that put a table on the failure list.
bool IsFailure(TableResult result);

struct TableOutcome {
  std::string table;
  TableResult result = TableResult::Converted;
  int exitStatus = 0;  // Failed: the process status, 1 to 255
  int signal = 0;      // Killed, Stopped: the signal that ended the converter, if any
  double seconds = 0;  // the converter's wall time
  int fileCount = 0;   // outputs present afterwards
  bool checked = false;
  CheckReport check;
  std::string messages;  // what a converter that did not succeed printed
};

// The outcome of a converter from its wait status (as waitpid gives it); a converter
// that did not exit 0 after the batch asked it to stop counts as Stopped.
TableOutcome OutcomeOfWaitStatus(const std::string& table, int waitStatus, bool stopRequested);

// The one line of a finished table, without a newline: "T: ok, 58 files, 9.4 s",
// "T: failed at stage 4: no outline could be built (exit -104)", "T: killed by signal
// 9 (SIGKILL)", "T: not converted: 2 check warnings (--strict)", with ", 2 check
// warnings" when the check found any.
std::string OutcomeLine(const TableOutcome& outcome);

// The lines below a table's line: its first FirstWarningsShown warnings as the checker
// printed them, then "T: +2 more warnings" when there are more.
std::vector<std::string> WarningLines(const TableOutcome& outcome);

// What a failed status means: "failed at stage 4: no outline could be built (exit
// -104)", or "failed with exit status 1, which is no stage of outline-extrude".
std::string DescribeFailedStatus(int exitStatus);

// "signal 9 (SIGKILL)".
std::string DescribeSignal(int signalNumber);

// What an errno value means, as `ls` says it: "no such file or directory".
std::string ErrorText(int errorNumber);

struct BatchTally {
  int converted = 0;
  int withWarnings = 0;  // converted tables the check warned about
  int failed = 0;        // failed, killed or refused
  int skipped = 0;
  int stopped = 0;
  int notStarted = 0;
  double seconds = 0;
};

// Counts the outcome into the tally.
void Tally(BatchTally& tally, const TableOutcome& outcome);

// "summary: 6 converted (2 with warnings), 1 failed, 1 skipped, 1 min 12 s"; tables
// with warnings, stopped and not started ones are named only when there are some.
std::string SummaryLine(const BatchTally& tally);

// A duration as people read it: "9.4 s" below a minute, "2 min 05 s" below an hour,
// "1 h 02 min" above.
std::string FormatDuration(double seconds);

}  // namespace outline_extrude::batch
