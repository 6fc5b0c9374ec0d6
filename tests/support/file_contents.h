// Whole files byte for byte, for tests that write a table or compare what a run wrote,
// and the tables the tests write: no line-end translation either way.
#pragma once

#include <string>

namespace outline_extrude {

// The bytes of the file at `path`, unchanged; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Makes the file at `path` hold exactly `bytes`.
void WriteFile(const std::string& path, const std::string& bytes);

// A table of one clockwise circle of `rows` rows, radius 1000, from height 0 to 1, red
// below and blue above (green above when `green`).
std::string CircleTable(int rows, bool green = false);

}  // namespace outline_extrude
