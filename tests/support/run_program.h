// Running a program as its user would: in a child process, in a working directory of
// the test's choosing, optionally as another user, on another display or none, under
// resource limits, with standard error sent to a file or captured. Waits with a deadline, so that
// a program that hangs fails its test instead of stopping the suite. The child gets this
// process's environment (with DISPLAY as asked); nothing here changes it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace outline_extrude {

// How a program is started.
struct ProgramRun {
  std::filesystem::path directory = ".";       // the child's working directory
  std::optional<uid_t> userId;                 // become this user first (needs root)
  std::string errorFile;                       // standard error goes here; else it is captured
  std::optional<std::string> display;          // DISPLAY for the child ("": unset)
  std::vector<std::pair<int, rlim_t>> limits;  // setrlimit(resource, limit) first
};

// The exit status of a child that could not enter the directory, become the user, open
// the error file, take its limits or start the program.
constexpr int ProgramDidNotStart = 127;

// How a run ended.
struct ProgramResult {
  bool started = false;       // false: see ProgramDidNotStart
  int exitStatus = -1;        // when it exited
  int signal = 0;             // when a signal ended it
  bool timedOut = false;      // killed at the deadline
  std::string standardError;  // when captured
};

// A program started in a child process; killed if still running on destruction.
class RunningProgram {
 public:
  RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const ProgramRun& run = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t Pid() const { return pid_; }

  // Waits for the end, at most `deadline`; then kills the child.
  ProgramResult Wait(std::chrono::seconds deadline = std::chrono::seconds(300));

 private:
  pid_t pid_ = -1;
  int errorPipe_ = -1;
  bool waited_ = false;
};

// Runs `program` with `arguments` (argv[0] is `program` itself) and waits for it; what
// it printed on standard error is passed on to this process's. Returns its exit status,
// or -1 when it did not exit (a signal) or could not be forked.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const ProgramRun& run = {});

constexpr uid_t NobodyId = 65534;

}  // namespace outline_extrude
