// Running a program as its user would: in a child process, in a working directory of
// the test's choosing, optionally as another user and with standard error sent to a
// file. The child gets this process's environment; nothing here changes it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// How RunProgram starts the program.
struct ProgramRun {
  std::filesystem::path directory = ".";  // the child's working directory
  std::optional<uid_t> userId;            // become this user first (needs root)
  std::string errorFile;                  // standard error goes here when not empty
};

// The exit status of a child that could not enter the directory, become the user, open
// the error file or start the program.
constexpr int ProgramDidNotStart = 127;

// Runs `program` with `arguments` (argv[0] is `program` itself) and waits for it.
// Returns its exit status, or -1 when it did not exit (a signal) or could not be forked.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const ProgramRun& run = {});
