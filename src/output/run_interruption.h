// Run interruption: how the program ends when it must stop in the middle of an output:
// on SIGINT, SIGTERM or SIGHUP, or when the X display goes away under a picture. The
// temporary file of the output being written is removed first, so that nothing cut is
// ever left behind. This is the program's only process-wide state, because a signal
// handler and Xlib's I/O error handler reach nothing else; it is set and cleared by the
// output stage and the driver, and read only by those handlers.
#pragma once

#include <signal.h>

#include <string>

namespace outline_extrude {

// For its lifetime: SIGINT, SIGTERM and SIGHUP remove the pending temporary file and
// end the process by the same signal (status 128 + signal), each unless it was ignored
// when the guard began (nohup), in which case it stays ignored; SIGXFSZ is ignored, so that
// a file-size limit fails the write instead of ending the process; a lost X display
// ends the process as the picture in progress failing (see SetDisplayLossStatuses).
// The earlier handlers come back when it goes. One at a time.
class RunInterruptionGuard {
 public:
  RunInterruptionGuard();
  ~RunInterruptionGuard();
  RunInterruptionGuard(const RunInterruptionGuard&) = delete;
  RunInterruptionGuard& operator=(const RunInterruptionGuard&) = delete;
};

// The temporary file that an interruption removes, until cleared, and the output it is
// written for (named, escaped, in the message of a lost display). The caller blocks the
// handled signals around setting and clearing it (BlockedInterruptions).
void SetPendingTemporaryFile(const std::string& path, const std::string& outputName);
void ClearPendingTemporaryFile();

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime; one that arrives meanwhile is
// handled when it goes. Makes "create a file and record it" and "rename a file and
// forget it" indivisible for the handlers.
class BlockedInterruptions {
 public:
  BlockedInterruptions();
  ~BlockedInterruptions();
  BlockedInterruptions(const BlockedInterruptions&) = delete;
  BlockedInterruptions& operator=(const BlockedInterruptions&) = delete;

 private:
  sigset_t saved_;
};

// The process statuses the run ends with should the X display go away while a JPEG or
// a PNG picture is in progress; 0 (the default) lets such a loss end nothing by itself.
void SetDisplayLossStatuses(int duringJpeg, int duringPng);

// Marks a picture (a PNG when `isPng`, else a JPEG) as in progress until the object goes.
class PictureInProgress {
 public:
  explicit PictureInProgress(bool isPng);
  ~PictureInProgress();
  PictureInProgress(const PictureInProgress&) = delete;
  PictureInProgress& operator=(const PictureInProgress&) = delete;
};

}  // namespace outline_extrude
