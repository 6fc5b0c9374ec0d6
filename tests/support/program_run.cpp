/*
 * Starts a program in a forked child and follows it through a pipe that carries its standard
 * error. The constructor forks, Wait collects the text and the ending, and the destructor kills
 * and reaps a child that Wait has not seen end. A failed pipe or fork leaves pid_ negative, and
 * Wait then returns a result with started false.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace {

constexpr int CannotStart = 127;

// In the child, after fork: everything here must be safe between fork and exec.
[[noreturn]] void ExecInChild(const ProgramOptions& options, const std::vector<const char*>& argv,
                              int errorWrite) {
  // The copy made by dup2 lacks the close-on-exec flag, so it outlives execv while both original
  // pipe ends close.
  dup2(errorWrite, STDERR_FILENO);
  if (!options.withDisplay) unsetenv("DISPLAY");
  for (const auto& [resource, limit] : options.limits) {
    const rlimit value{limit, limit};
    if (setrlimit(resource, &value) != 0) _exit(CannotStart);
  }
  // The order matters: once setuid has given up root, the groups could no longer be changed.
  if (options.user && (setgroups(0, nullptr) != 0 || setgid(*options.user) != 0 ||
                       setuid(*options.user) != 0)) {
    _exit(CannotStart);
  }
  if (chdir(options.directory.c_str()) == 0) {
    execv(argv[0], const_cast<char* const*>(argv.data()));
  }
  _exit(CannotStart);
}

}  // namespace

RunningProgram::RunningProgram(const ProgramOptions& options) {
  std::vector<const char*> argv = {options.program.c_str()};
  for (const std::string& argument : options.arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) ExecInChild(options, argv, channel[1]);
  close(channel[1]);
  errorPipe_ = channel[0];
  // Reads must not block, or a silent child would keep Wait from reaching its deadline check.
  fcntl(errorPipe_, F_SETFL, O_NONBLOCK);
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0 && !done_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (errorPipe_ >= 0) close(errorPipe_);
}

ProgramResult RunningProgram::Wait(std::chrono::seconds deadline) {
  ProgramResult result;
  if (pid_ < 0) return result;
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  char buffer[4096];
  for (;;) {
    // Emptying the pipe on each round keeps a child that prints much from blocking on a full pipe.
    for (ssize_t got; (got = read(errorPipe_, buffer, sizeof buffer)) > 0;) {
      result.standardError.append(buffer, static_cast<std::size_t>(got));
    }
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) break;
    if (ended < 0) return result;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Picks up what the child wrote between the last read and its end.
  for (ssize_t got; (got = read(errorPipe_, buffer, sizeof buffer)) > 0;) {
    result.standardError.append(buffer, static_cast<std::size_t>(got));
  }
  done_ = true;
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
    // A program that itself exits with 127 is therefore also reported as not started.
    result.started = result.exitStatus != CannotStart;
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.started = true;
  }
  return result;
}

ProgramResult RunProgramToEnd(const ProgramOptions& options, std::chrono::seconds deadline) {
  RunningProgram program(options);
  return program.Wait(deadline);
}
