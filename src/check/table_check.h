// Table check: reads one outline table exactly as the converter does (the same reader,
// the same closing-row drop and cap clipper) and collects what the converter will do
// with each line and each outline that a user may not expect. Writes nothing; the
// reports in compiler form or JSON are made from its result elsewhere.
#pragma once

#include "check/check_result.h"

#include <string>

namespace outline_extrude::check {

// Checks the table at `path` into `result`. False, with `result` holding only the path,
// when the table cannot be opened (as ReadOutlineTable). Throws std::bad_alloc when
// memory runs out.
bool CheckTable(const std::string& path, TableCheck& result);

}  // namespace outline_extrude::check
