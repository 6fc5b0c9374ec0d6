/*
 * Pulls the bytes through stream-buffer iterators; a stream that failed to open yields an empty
 * string.
 */
#include "support/read_file.h"

#include <fstream>
#include <iterator>

namespace outline_extrude {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace outline_extrude
