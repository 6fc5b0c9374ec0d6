// Reading a whole file into memory, byte for byte, for tests that compare what a run
// wrote.
#pragma once

#include <string>

namespace outline_extrude {

// The bytes of the file at `path`, unchanged (no line-end translation); empty when it
// cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace outline_extrude
