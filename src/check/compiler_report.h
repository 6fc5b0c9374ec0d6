// Compiler-form report of a table check, for people, editors and CI logs:
//   TABLE:LINE: warning: MESSAGE [CODE]     (or "note:")
// one line per finding in line order, then one summary line
//   TABLE: ROWS rows, OUTLINES outlines, CAPPED capped completely, WARNINGS warnings
// Other tools parse the finding lines: keep their form.
#pragma once

#include "check/check_result.h"

#include <string>

namespace outline_extrude::check {

std::string CompilerReport(const TableCheck& check);

}  // namespace outline_extrude::check
