/*
 * Formats the counts into one line and writes it to a descriptor, over the previous line or as a
 * line of its own. ProgressText builds the text with the help of EstimateSecondsLeft, and Redraw,
 * TableFinished and Clear all send theirs through Write. lineShown_ records that a line stands on
 * the terminal, so Clear erases only what Redraw drew.
 */
#include "batch/progress_display.h"

#include "batch/report_lines.h"
#include "names/printable_text.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace outline_extrude::batch {

namespace {

constexpr const char* EraseLine = "\r\033[K";  // back to column 1, clear to its end

// Below this an estimate would read "0.0 s left" while a table still runs.
constexpr double ShortestEstimateSeconds = 0.05;

// "a.csv, b.csv": the file names, escaped.
std::string RunningNames(const std::vector<std::string>& tables) {
  std::string names;
  for (const std::string& table : tables) {
    const std::size_t slash = table.rfind('/');
    names += (names.empty() ? "" : ", ") +
             PrintableText(slash == std::string::npos ? table : table.substr(slash + 1));
  }
  return names;
}

}  // namespace

std::optional<double> EstimateSecondsLeft(const ProgressCounts& counts) {
  if (counts.done <= 0 || counts.done >= counts.total) return std::nullopt;
  // With 3 of 8 done, the last at 18 s, a table takes 6 s and the other 5 take 30 s; at 20 s
  // elapsed that leaves 28 s.
  const double atLastFinish = counts.lastFinishSeconds / counts.done * (counts.total - counts.done);
  const double left =
      atLastFinish - std::max(0.0, counts.elapsedSeconds - counts.lastFinishSeconds);
  if (left < ShortestEstimateSeconds) return std::nullopt;
  return left;
}

std::string ProgressText(const ProgressCounts& counts) {
  // A total of zero reads as 100 %, which also avoids the division.
  const int percent = counts.total > 0 ? counts.done * 100 / counts.total : 100;
  std::string text = std::to_string(counts.done) + "/" + std::to_string(counts.total) + " done (" +
                     std::to_string(percent) + " %), " + std::to_string(counts.failed) +
                     " failed, " + FormatDuration(counts.elapsedSeconds) + " elapsed";
  const std::optional<double> left = EstimateSecondsLeft(counts);
  if (left) text += ", about " + FormatDuration(*left) + " left";
  if (!counts.running.empty()) text += ": " + RunningNames(counts.running);
  return text;
}

void ProgressDisplay::Redraw(const ProgressCounts& counts) {
  if (!live_) return;
  // A line longer than the terminal would wrap, and erasing would leave its start.
  std::string text = ProgressText(counts);
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && text.size() >= size.ws_col) {
    // The length counts bytes: 80 of them on 80 columns are cut to 79, keeping the last column
    // free.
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
    // EINTR means no byte went out, so the same part is tried again; a short write goes on from
    // where it ended.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      failed_ = true;
      return;
    }
    written += static_cast<std::size_t>(count);
  }
}

}  // namespace outline_extrude::batch
