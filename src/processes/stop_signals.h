// Stop signals: the signals that stop a program which runs children, read from a file
// descriptor (signalfd) instead of caught, so that nothing runs in a signal handler.
// Each is taken over unless it was ignored when the program started (nohup, a background
// job): an ignored one stays ignored, by the program and by the children it starts.
// SIGCHLD comes through the same descriptor, and so can the terminal's suspend signal
// SIGTSTP (Ctrl-Z) while children run, so that the program can stop them with itself.
// Sends and waits for nothing itself, but for the program's own stop (SuspendSelf).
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

  // The stop signal that has come and waits, unread (the lowest of several); 0: none.
  int PendingStopSignal() const;
  bool IsStopPending() const { return PendingStopSignal() != 0; }

  // From TakeSuspend() to ReleaseSuspend(), SIGTSTP is read from Fd() too, unless it
  // was ignored when the object was made. Once released, a SIGTSTP that came meanwhile
  // and was not read stops the program as usual.
  void TakeSuspend();
  void ReleaseSuspend();

  // Gives the previous mask back; a stop signal that came since Fd() was last read is
  // taken instead of delivered, and returned (0: none).
  int Restore();

 private:
  // Points the descriptor at the signals of `taken_`; false when it could not.
  bool ReadTakenSignals();

  sigset_t stopSignals_{};
  sigset_t taken_{};  // what Fd() reads
  int fd_ = -1;
  sigset_t previous_{};
  bool suspendIgnored_ = false;
};

// Stops this process as Ctrl-Z would, until SIGCONT; for a process that reads SIGTSTP
// from a StopSignals and has stopped its children first. Stopped by SIGTSTP when a shell
// of its session can continue it, else by SIGSTOP (a process group of a session of its
// own would ignore SIGTSTP).
void SuspendSelf();

}  // namespace outline_extrude::processes
