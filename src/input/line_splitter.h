// Line splitter: hands out the lines of an open file one at a time, in chunks, so that
// memory follows the longest line, not the file. Knows nothing of the table format;
// never closes or seeks the file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

namespace outline_extrude {

// Splits a file into lines at LF, dropping a CR right before the LF. A read error ends
// the file.
class LineSplitter {
 public:
  explicit LineSplitter(std::FILE* file);

  // Sets `line` to the next line, valid until the next call; false at the end of the file.
  bool NextLine(std::string_view& line);

 private:
  void Refill();

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, scanned_ = 0, end_ = 0;
  bool atEnd_ = false;
};

}  // namespace outline_extrude
