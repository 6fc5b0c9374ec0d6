#include "processes/stop_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

namespace outline_extrude::processes {

StopSignals::StopSignals(std::initializer_list<int> stopSignals) {
  sigemptyset(&stopSignals_);
  for (const int number : stopSignals) sigaddset(&stopSignals_, number);
  struct sigaction current {};
  if (sigaction(SIGCHLD, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
    signal(SIGCHLD, SIG_DFL);
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGCHLD);
  for (const int number : stopSignals) {
    // A blocked signal is queued even when ignored: an ignored one is left alone.
    if (sigaction(number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
      sigaddset(&signals, number);
    }
  }
  if (sigprocmask(SIG_BLOCK, &signals, &previous_) != 0) return;
  fd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

bool StopSignals::IsStopSignal(int signalNumber) const {
  return sigismember(&stopSignals_, signalNumber) == 1;
}

bool StopSignals::IsStopPending() const {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (int number = 1; number < NSIG; ++number) {
    if (sigismember(&pending, number) == 1 && IsStopSignal(number)) return true;
  }
  return false;
}

int StopSignals::Restore() {
  if (fd_ < 0) return 0;
  int stopSignal = 0;
  signalfd_siginfo info;
  while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    const int number = static_cast<int>(info.ssi_signo);
    if (stopSignal == 0 && IsStopSignal(number)) stopSignal = number;
  }
  close(fd_);
  fd_ = -1;
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
  return stopSignal;
}

}  // namespace outline_extrude::processes
