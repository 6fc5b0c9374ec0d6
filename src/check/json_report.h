// JSON report of a table check: one object on one line, with the keys "schema" (the
// version of this layout, JsonSchema), "table", "counts" (rows, outlines,
// capped_completely, triangles, warnings, notes), "outlines" (first_line, last_line,
// corners, orientation, caps) and "findings" (line, column, severity, code, message);
// for a table that cannot be checked, "schema", "table" and "error" only. Strings are
// escaped so that any bytes of a path or a line give valid JSON: a byte that is not
// part of valid UTF-8 is written as the code point of the same number (\u00XX).
#pragma once

#include "check/check_result.h"

#include <string>
#include <string_view>

namespace outline_extrude::check {

// The version of the layout; a key is never removed or changed without raising it.
constexpr int JsonSchema = 1;

std::string JsonReport(const TableCheck& check);

// The object of a table named but not checked, and why (`what`, one line).
std::string JsonErrorReport(const std::string& table, const std::string& what);

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);

}  // namespace outline_extrude::check
