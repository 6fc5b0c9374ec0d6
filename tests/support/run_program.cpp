/*
 * Forks a child that prepares itself and execs the program, while the parent polls for its end and
 * collects standard error through a pipe. The constructor starts the child, Wait reaps it, and the
 * destructor kills and reaps one that was not waited for.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace outline_extrude {

namespace {

// In the child: only calls that are safe between fork and exec.
bool PrepareChild(const ProgramRun& run, const char* errorFile, int errorPipe) {
  if (run.display && run.display->empty()) unsetenv("DISPLAY");
  if (run.display && !run.display->empty()) setenv("DISPLAY", run.display->c_str(), 1);
  // Limits come before the change of user, since raising a hard limit needs the privileges that
  // setuid gives up.
  for (const auto& [resource, limit] : run.limits) {
    const rlimit value{limit, limit};
    if (setrlimit(resource, &value) != 0) return false;
  }
  // The order matters: once setuid has dropped root, setgroups and setgid would be refused. The
  // user id doubles as the group id.
  if (run.userId &&
      !(setgroups(0, nullptr) == 0 && setgid(*run.userId) == 0 && setuid(*run.userId) == 0)) {
    return false;
  }
  // Entered as the new user, so that user's permissions apply; a relative error file then resolves
  // inside this directory.
  if (chdir(run.directory.c_str()) != 0) return false;
  const int error = errorFile ? open(errorFile, O_WRONLY | O_CREAT | O_TRUNC, 0644) : errorPipe;
  // The descriptor dup2 makes is not close-on-exec, so standard error survives execv although the
  // pipe's own ends do not.
  return error >= 0 && dup2(error, STDERR_FILENO) >= 0;
}

void DrainInto(int file, std::string& text) {
  char buffer[4096];
  for (ssize_t got; (got = read(file, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

RunningProgram::RunningProgram(const std::string& program,
                               const std::vector<std::string>& arguments, const ProgramRun& run) {
  std::vector<const char*> argv = {program.c_str()};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  const char* errorFile = run.errorFile.empty() ? nullptr : run.errorFile.c_str();
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    if (PrepareChild(run, errorFile, channel[1])) {
      execv(argv[0], const_cast<char* const*>(argv.data()));
    }
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(ProgramDidNotStart);
  }
  // With the parent's write end closed, reads can reach end of file.
  close(channel[1]);
  errorPipe_ = channel[0];
  fcntl(errorPipe_, F_SETFL, O_NONBLOCK);
}

RunningProgram::~RunningProgram() {
  // After a failed fork pid_ is -1, and kill(-1) would signal every process this one may signal.
  if (pid_ > 0 && !waited_) {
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
  for (;;) {
    // Emptying the pipe on each turn keeps a talkative child from blocking on a full one.
    DrainInto(errorPipe_, result.standardError);
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) break;
    if (ended < 0) return result;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Picks up what was written between the last drain and the child's end.
  DrainInto(errorPipe_, result.standardError);
  waited_ = true;
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
    // A program that itself exits with 127 also counts as not started.
    result.started = result.exitStatus != ProgramDidNotStart;
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.started = true;
  }
  return result;
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const ProgramRun& run) {
  RunningProgram running(program, arguments, run);
  const ProgramResult result = running.Wait();
  std::fputs(result.standardError.c_str(), stderr);
  return result.signal == 0 ? result.exitStatus : -1;
}

}  // namespace outline_extrude
