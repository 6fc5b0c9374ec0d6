#include "batch/progress_display.h"

#include "batch/report_lines.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace outline_extrude::batch {

namespace {

constexpr const char* EraseLine = "\r\033[K";  // back to column 1, clear to its end

}  // namespace

std::optional<double> EstimateSecondsLeft(const ProgressCounts& counts) {
  if (counts.done <= 0) return std::nullopt;
  return counts.elapsedSeconds / counts.done * (counts.total - counts.done);
}

std::string ProgressText(const ProgressCounts& counts) {
  std::string text = std::to_string(counts.done) + "/" + std::to_string(counts.total) + " done, " +
                     std::to_string(counts.failed) + " failed, " +
                     FormatDuration(counts.elapsedSeconds) + " elapsed";
  const std::optional<double> left = EstimateSecondsLeft(counts);
  if (left) text += ", about " + FormatDuration(*left) + " left";
  return text;
}

void ProgressDisplay::Redraw(const ProgressCounts& counts) {
  if (!live_) return;
  // A line longer than the terminal would wrap, and erasing would leave its start.
  std::string text = ProgressText(counts);
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && text.size() >= size.ws_col) {
    text.resize(size.ws_col - 1u);
  }
  Write(std::string(EraseLine) + text);
  lineShown_ = true;
}

void ProgressDisplay::TableFinished(const ProgressCounts& counts) {
  if (live_) {
    Redraw(counts);
  } else {
    Write("outline-extrude-batch: " + ProgressText(counts) + "\n");
  }
}

void ProgressDisplay::Clear() {
  if (!lineShown_) return;
  Write(EraseLine);
  lineShown_ = false;
}

void ProgressDisplay::Write(const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = write(fd_, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      failed_ = true;
      return;
    }
    written += static_cast<std::size_t>(count);
  }
}

}  // namespace outline_extrude::batch
