#include "display/command_session.h"

#include "cli/command_output.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace outline_extrude::display {

namespace {

constexpr const char* CommandName = "outline-extrude-with-display";
constexpr int SignalStatusBase = 128;
constexpr int PollMilliseconds = 10;
constexpr int SuspendWaitMilliseconds = 1000;

// Runs in the child: the command's own session, no signal blocked, then the command.
[[noreturn]] void BecomeCommand(const std::vector<std::string>& command) {
  setsid();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  _exit(ExecCommand(command));
}

// Before the command has made its session, only its own process can be reached.
void PassOn(int signalNumber, pid_t command) {
  if (kill(-command, signalNumber) != 0) kill(command, signalNumber);
}

int StatusOf(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : SignalStatusBase + WTERMSIG(waitStatus);
}

// Waits up to `milliseconds` for the command to stop or end; its wait status then.
std::optional<int> WaitUntilStopped(pid_t command, int milliseconds) {
  for (int waited = 0; waited <= milliseconds; waited += PollMilliseconds) {
    int waitStatus = 0;
    if (waitpid(command, &waitStatus, WNOHANG | WUNTRACED) == command) return waitStatus;
    const timespec pause{0, PollMilliseconds * 1000L * 1000L};
    nanosleep(&pause, nullptr);
  }
  return std::nullopt;
}

// Ctrl-Z stopped this process alone: the command, in a session of its own, ran on. It
// gets SIGTSTP, so that a command that stops its own children first can, and SIGSTOP
// should it not stop within a moment (in a session of its own the default action of
// SIGTSTP is void); then this process stops, and the command goes on with it. Returns
// the command's exit status should it end meanwhile.
std::optional<int> SuspendWith(pid_t command) {
  PassOn(SIGTSTP, command);
  std::optional<int> waitStatus = WaitUntilStopped(command, SuspendWaitMilliseconds);
  if (!waitStatus) {
    PassOn(SIGSTOP, command);
    waitStatus = WaitUntilStopped(command, SuspendWaitMilliseconds);
  }
  if (waitStatus && !WIFSTOPPED(*waitStatus)) return StatusOf(*waitStatus);
  processes::SuspendSelf();
  PassOn(SIGCONT, command);
  return std::nullopt;
}

}  // namespace

int ExecCommand(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  const int error = errno;
  cli::PrintMessage(stderr, CommandName,
                    "cannot run " + command.front() + ": " + std::strerror(error));
  return error == ENOENT ? CommandNotFoundStatus : CommandNotRunStatus;
}

int RunInSession(const std::vector<std::string>& command, const processes::StopSignals& signals) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = fork();
  if (child < 0) {
    cli::PrintMessage(stderr, CommandName,
                      "cannot start " + command.front() + ": " + std::strerror(errno));
    return CommandNotRunStatus;
  }
  if (child == 0) BecomeCommand(command);
  // A stop signal that came while the command was started waits in `signals` and is
  // passed on now; SIGCHLD tells of its end.
  for (;;) {
    int waitStatus = 0;
    if (waitpid(child, &waitStatus, WNOHANG) == child) return StatusOf(waitStatus);
    pollfd ready{signals.Fd(), POLLIN, 0};
    if (poll(&ready, 1, -1) < 0 && errno != EINTR) {
      // Never seen: the command is still waited for, its signals no longer passed on.
      waitpid(child, &waitStatus, 0);
      return StatusOf(waitStatus);
    }
    signalfd_siginfo info;
    while (read(signals.Fd(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      const int number = static_cast<int>(info.ssi_signo);
      if (number == SIGTSTP) {
        if (const std::optional<int> status = SuspendWith(child)) return *status;
      } else if (signals.IsStopSignal(number)) {
        PassOn(number, child);
      }
    }
  }
}

}  // namespace outline_extrude::display
