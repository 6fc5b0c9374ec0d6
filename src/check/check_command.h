// The outline-extrude-check command: options, the tables named on the command line,
// one report per table on standard output (compiler form, or JSON with --json) and a
// one-line message on standard error for each table that cannot be checked. Decides
// the exit status; a failed write to standard output ends the run with a message and
// CheckUnusable. Writes no file.
#pragma once

#include <cstdio>

namespace outline_extrude::check {

constexpr int CheckClean = 0;     // no table has a warning
constexpr int CheckWarned = 1;    // some table has a warning
constexpr int CheckUnusable = 2;  // a table cannot be opened or named, a usage error, or
                                  // standard output cannot be written

// Runs the command on `argv` and returns its exit status; reports go to `out`,
// messages to `err`.
int RunOutlineExtrudeCheck(int argc, const char* const argv[], std::FILE* out, std::FILE* err);

}  // namespace outline_extrude::check
