#include "processes/stop_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

namespace outline_extrude::processes {

namespace {

bool IsIgnored(int signalNumber) {
  struct sigaction current {};
  return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

sigset_t OnlySuspend() {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  return only;
}

// True when this process's group has a parent in another group of the same session, as
// a job of an interactive shell has: SIGTSTP then stops it and the shell can continue it.
bool HasJobControlParent() {
  const pid_t parent = getppid();
  return getsid(parent) == getsid(0) && getpgid(parent) != getpgrp();
}

}  // namespace

StopSignals::StopSignals(std::initializer_list<int> stopSignals) {
  sigemptyset(&stopSignals_);
  for (const int number : stopSignals) sigaddset(&stopSignals_, number);
  if (IsIgnored(SIGCHLD)) signal(SIGCHLD, SIG_DFL);
  suspendIgnored_ = IsIgnored(SIGTSTP);
  sigemptyset(&taken_);
  sigaddset(&taken_, SIGCHLD);
  for (const int number : stopSignals) {
    // A blocked signal is queued even when ignored: an ignored one is left alone.
    if (!IsIgnored(number)) sigaddset(&taken_, number);
  }
  if (sigprocmask(SIG_BLOCK, &taken_, &previous_) != 0) return;
  if (!ReadTakenSignals()) sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

bool StopSignals::ReadTakenSignals() {
  const int fd = signalfd(fd_, &taken_, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) return false;
  fd_ = fd;
  return true;
}

bool StopSignals::IsStopSignal(int signalNumber) const {
  return sigismember(&stopSignals_, signalNumber) == 1;
}

int StopSignals::PendingStopSignal() const {
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int number = 1; number < NSIG; ++number) {
    if (sigismember(&pending, number) == 1 && IsStopSignal(number)) return number;
  }
  return 0;
}

void StopSignals::TakeSuspend() {
  if (fd_ < 0 || suspendIgnored_ || sigismember(&taken_, SIGTSTP) == 1) return;
  const sigset_t suspend = OnlySuspend();
  sigprocmask(SIG_BLOCK, &suspend, nullptr);
  sigaddset(&taken_, SIGTSTP);
  if (ReadTakenSignals()) return;
  sigdelset(&taken_, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
}

void StopSignals::ReleaseSuspend() {
  if (fd_ < 0 || sigismember(&taken_, SIGTSTP) != 1) return;
  sigdelset(&taken_, SIGTSTP);
  ReadTakenSignals();
  const sigset_t suspend = OnlySuspend();
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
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

void SuspendSelf() {
  if (!HasJobControlParent()) {
    kill(getpid(), SIGSTOP);
    return;
  }
  // Raised while blocked, then let through: the process stops inside sigprocmask.
  const sigset_t suspend = OnlySuspend();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &suspend, &previous);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace outline_extrude::processes
