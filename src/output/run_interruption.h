// Run interruption: how the program ends when it must stop in the middle of an output:
// on a signal whose default action ends the process, or when the X display goes away
// under a picture. The temporary file of the output being written (and a private link to
// it, descriptor_paths.h) is removed first, so that nothing cut is ever left behind. This
// is the program's only process-wide state, because a signal handler and Xlib's I/O error
// handler reach nothing else; it is set and cleared by the output stage and the driver,
// and read only by those handlers.
#pragma once

#include <signal.h>

#include <string>

namespace outline_extrude {

// For its lifetime: every signal whose default action ends the process, other than SIGKILL
// and those that report a fault of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP, SIGSYS: a crash), removes the pending temporary file and ends the
// process by the same signal (status 128 + signal): SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT
// and the real-time signals. One that was ignored when the guard began (nohup) stays
// ignored. SIGXFSZ is ignored, so that a file-size limit fails the write instead of ending
// the process; a lost X display ends the process as the picture in progress failing (see
// SetDisplayLossStatuses). The earlier handlers come back when it goes. One at a time.
class RunInterruptionGuard {
 public:
  RunInterruptionGuard();
  ~RunInterruptionGuard();
  RunInterruptionGuard(const RunInterruptionGuard&) = delete;
  RunInterruptionGuard& operator=(const RunInterruptionGuard&) = delete;
};

// The temporary file that an interruption removes, until cleared: the entry `fileName` of
// the folder open as `folderFd` (which must stay open meanwhile), written for the output
// `outputName` (named, escaped, in the message of a lost display). The caller blocks the
// handled signals around setting and clearing it (BlockedInterruptions).
void SetPendingTemporaryFile(int folderFd, const std::string& fileName,
                             const std::string& outputName);
void ClearPendingTemporaryFile();

// A private link that an interruption removes, until cleared, after the temporary file: the
// link `linkName` in the folder open as `folderFd`, then that folder itself, the entry
// `folderName` of the folder open as `parentFd`. Set and cleared as the temporary file is.
void SetPendingPrivateLink(int parentFd, const std::string& folderName, int folderFd,
                           const std::string& linkName);
void ClearPendingPrivateLink();

// Holds the handled signals back for its lifetime; one that arrives meanwhile is handled
// when it goes. Makes "create a file and record it" and "rename a file and forget it"
// indivisible for the handlers.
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
