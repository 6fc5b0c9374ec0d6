/*
 * Lines are views into one buffer, where begin_ <= scanned_ <= end_ mark the unreturned bytes and
 * how far they were searched for LF; Refill moves them, which ends earlier views.
 */
#include "input/line_splitter.h"

#include <cstring>

namespace outline_extrude {

namespace {

constexpr std::size_t ChunkSize = 1 << 20;

}  // namespace

LineSplitter::LineSplitter(std::FILE* file) : file_(file), buffer_(ChunkSize) {}

bool LineSplitter::NextLine(std::string_view& line) {
  for (;;) {
    // Taken afresh each round, since Refill may reallocate the buffer.
    const char* start = buffer_.data() + begin_;
    const auto* newline =
        static_cast<const char*>(std::memchr(buffer_.data() + scanned_, '\n', end_ - scanned_));
    if (newline) {
      std::size_t length = static_cast<std::size_t>(newline - start);
      begin_ += length + 1;
      scanned_ = begin_;
      if (length > 0 && start[length - 1] == '\r') --length;
      line = std::string_view(start, length);
      return true;
    }
    // A long line is thus not searched again from its start after a refill.
    scanned_ = end_;
    if (atEnd_) break;
    Refill();
  }
  if (begin_ == end_) return false;
  line = std::string_view(buffer_.data() + begin_, end_ - begin_);  // last line, no LF
  begin_ = scanned_ = end_;
  return true;
}

// Keeps the unfinished line at the front and appends the next chunk behind it.
void LineSplitter::Refill() {
  const std::size_t pending = end_ - begin_;
  std::memmove(buffer_.data(), buffer_.data() + begin_, pending);
  begin_ = 0;
  scanned_ = end_ = pending;
  // With 600 KiB pending in 1 MiB, 424 KiB are free, under half a chunk, so the buffer doubles.
  if (buffer_.size() - end_ < ChunkSize / 2) buffer_.resize(buffer_.size() * 2);
  const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  end_ += got;
  if (got == 0) atEnd_ = true;
}

}  // namespace outline_extrude
