// Check output: reads what the table checker (outline-extrude-check) printed about one
// table. The checker writes one diagnostic a line in compiler form,
// "TABLE:LINE[:COLUMN]: warning: MESSAGE [CODE]" or "TABLE:LINE: note: ...", then a
// summary line, TABLE the table's name as given, in printable form (printable_text.h);
// it exits 0 without warnings, 1 with warnings and 2 when it cannot read the table.
// Only the warnings are kept; notes and the summary are passed over.
#pragma once

#include <string>
#include <vector>

namespace outline_extrude::batch {

struct CheckReport {
  int warningCount = 0;
  std::vector<std::string> warnings;  // every one, as printed
  int failedStatus = 0;               // the checker's status when it is neither 0 nor 1, else 0
};

// The warnings a table's report line shows below it; a line tells how many more there are.
constexpr int FirstWarningsShown = 3;

// The report of the check of `table` from the checker's output and exit status.
CheckReport ReadCheckOutput(const std::string& output, int exitStatus, const std::string& table);

// True for a line "TABLE:LINE: warning: ..." or "TABLE:LINE:COLUMN: warning: ...", TABLE
// the printable form of `table`: a note or a summary line that merely holds ": warning: "
// (in a quoted field, in a table's name) is none.
bool IsWarningLine(const std::string& line, const std::string& table);

}  // namespace outline_extrude::batch
