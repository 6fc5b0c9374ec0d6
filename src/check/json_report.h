// JSON report of a table check: one object on one line, with the keys "table",
// "rows", "outlines" (first_line, last_line, corners, orientation, caps) and
// "findings" (line, severity, code, message). Strings are escaped so that any bytes of
// a path or a line give valid JSON: a byte that is not part of valid UTF-8 is written
// as the code point of the same number (\u00XX).
#pragma once

#include "check/check_result.h"

#include <string>
#include <string_view>

namespace outline_extrude::check {

std::string JsonReport(const TableCheck& check);

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);

}  // namespace outline_extrude::check
