// The outline-extrude-sheet command: options, the tables named on the command line, one
// contact sheet per converted table in the folder named with -o, each sheet's name on
// standard output once it is in place, and a one-line message on standard error for
// each table that gets none. Decides the exit status; never writes next to a table
// unless that folder is the one named.
#pragma once

#include <cstdio>

namespace outline_extrude::sheet {

constexpr int SheetsMade = 0;       // every table named got its sheet
constexpr int SomeSheetFailed = 1;  // some table got none; the others got theirs
constexpr int SheetUsageError = 2;  // a usage error, or standard output cannot be written

// Runs the command on `argv` and returns its exit status; sheet names go to `out`,
// messages to `err`.
int RunOutlineExtrudeSheet(int argc, const char* const argv[], std::FILE* out, std::FILE* err);

}  // namespace outline_extrude::sheet
