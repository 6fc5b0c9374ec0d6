// Command output: what a companion command writes of its own beside its reports: one-line
// messages on standard error, each starting with the command's name and with the
// control characters of any name in it escaped (printable_text.h), and writes to standard
// output that are checked, so that a lost report is never a success. Decides no exit
// status; the wording of each message is the command's.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace outline_extrude::cli {

// The status of a command line that is refused, and of a command missing its operands.
constexpr int UsageErrorStatus = 2;

// Prints "COMMAND: MESSAGE" and a line end on `err`, the message escaped.
void PrintMessage(std::FILE* err, std::string_view command, std::string_view message);

// Prints "COMMAND: REASON (see --help)" for a refused command line.
void PrintUsageError(std::FILE* err, std::string_view command, std::string_view reason);

// Writes `text` to `out` and flushes it. False when that failed (or an earlier write
// to `out` did), with the errno of the failure in `error` (0 when none was set).
bool WriteAndFlush(std::FILE* out, std::string_view text, int& error);

// "COMMAND VERSION" and a line end: what --version prints.
std::string VersionText(std::string_view command);

}  // namespace outline_extrude::cli
