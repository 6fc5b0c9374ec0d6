// Runs the built converter (or another program) in a child process, the way a user or a
// batch job would: in a given directory, with or without a display, as another user,
// under resource limits, with standard error captured. Waits with a deadline, so that a
// program that hangs fails its test instead of stopping the suite.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ProgramOptions {
  std::filesystem::path directory = ".";  // the working directory
  std::vector<std::string> arguments;     // after the program name
  bool withDisplay = false;               // false: DISPLAY is unset
  std::optional<uid_t> user;              // run as this user (needs root)
  std::vector<std::pair<int, rlim_t>> limits;  // setrlimit(resource, limit) before exec
  std::string program = OUTLINE_EXTRUDE_EXECUTABLE;
};

// How a run ended.
struct ProgramResult {
  bool started = false;   // false: the child could not become the user or exec
  int exitStatus = -1;    // when it exited
  int signal = 0;         // when a signal ended it
  bool timedOut = false;  // killed at the deadline
  std::string standardError;
};

class RunningProgram {
 public:
  explicit RunningProgram(const ProgramOptions& options);
  ~RunningProgram();  // kills a child still running
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits for the end, at most `deadline`; then kills the child.
  ProgramResult Wait(std::chrono::seconds deadline = std::chrono::seconds(120));

 private:
  pid_t pid_ = -1;
  int errorPipe_ = -1;
  bool done_ = false;
};

// Starts the program and waits for it.
ProgramResult RunProgramToEnd(const ProgramOptions& options,
                              std::chrono::seconds deadline = std::chrono::seconds(120));

constexpr uid_t NobodyId = 65534;
