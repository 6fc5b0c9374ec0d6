// Progress display: how far a batch has got, on standard error. On a terminal one
// status line is redrawn in place; elsewhere (a file, a pipe) every finished table adds
// one plain line and no control character is ever written. Owns no table state: the
// runner tells it the counts.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace outline_extrude::batch {

struct ProgressCounts {
  int done = 0;   // tables finished (converted, failed or killed)
  int total = 0;  // tables to convert, the skipped ones not counted
  int failed = 0;
  double elapsedSeconds = 0;
  double lastFinishSeconds = 0;      // elapsed when the last table finished
  std::vector<std::string> running;  // the tables being converted, as named
};

// Seconds left at the pace of the tables done when the last one finished, counted
// down since: never rising while nothing finishes. None before the first table is
// done, once all are, and once the countdown has run out.
std::optional<double> EstimateSecondsLeft(const ProgressCounts& counts);

// "3/8 done (37 %), 1 failed, 12.0 s elapsed, about 30.0 s left: a.csv, b.csv", the
// running tables by file name, escaped.
std::string ProgressText(const ProgressCounts& counts);

class ProgressDisplay {
 public:
  // Writes to file descriptor `fd`; `live` redraws one line in place (for a terminal).
  ProgressDisplay(int fd, bool live) : fd_(fd), live_(live) {}
  ~ProgressDisplay() { Clear(); }
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  bool IsLive() const { return live_; }

  // True once a write failed (a full or closed standard error). The display goes on:
  // progress is a courtesy, but the batch must not end as if all was told.
  bool HasFailed() const { return failed_; }

  // Live: redraws the status line, cut to the terminal's width. Otherwise writes
  // nothing.
  void Redraw(const ProgressCounts& counts);

  // A table finished: live, the status line is redrawn; otherwise one line is added.
  void TableFinished(const ProgressCounts& counts);

  // Live: erases the status line so that other text can be written; redrawn by the
  // next Redraw. Otherwise nothing.
  void Clear();

 private:
  void Write(const std::string& text);

  int fd_;
  bool live_;
  bool lineShown_ = false;
  bool failed_ = false;
};

}  // namespace outline_extrude::batch
