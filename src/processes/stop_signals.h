// Stop signals: the signals that stop a program which runs children, read from a file
// descriptor (signalfd) instead of caught, so that nothing runs in a signal handler.
// Each is taken over unless it was ignored when the program started (nohup, a background
// job): an ignored one stays ignored, by the program and by the children it starts.
// SIGCHLD comes through the same descriptor. Sends and waits for nothing itself.
#pragma once

#include <signal.h>

#include <initializer_list>

namespace outline_extrude::processes {

// The given stop signals and SIGCHLD, blocked and read from Fd() for the object's
// lifetime; the signal mask the program had comes back with Restore() or on
// destruction. An ignored SIGCHLD is given its default action, since the kernel would
// otherwise reap the children before the program could.
class StopSignals {
 public:
  explicit StopSignals(std::initializer_list<int> stopSignals);
  ~StopSignals() { Restore(); }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // False when the signals could not be set up (nothing is blocked then).
  bool IsReady() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  // True for one of the stop signals given.
  bool IsStopSignal(int signalNumber) const;

  // True when a stop signal has come and waits, unread.
  bool IsStopPending() const;

  // Gives the previous mask back; a stop signal that came since Fd() was last read is
  // taken instead of delivered, and returned (0: none).
  int Restore();

 private:
  sigset_t stopSignals_{};
  int fd_ = -1;
  sigset_t previous_{};
};

}  // namespace outline_extrude::processes
