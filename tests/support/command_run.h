// Commands run in-process: a companion command's Run function called with an argument
// vector as main would pass it, its standard output and standard error caught in
// temporary files and read back, so that a test sees the full exit status and every
// byte written. Runs nothing in a child process (run_program.h does).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace outline_extrude {

// What a command printed and returned.
struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

// A command's Run function: argc, argv (the command's name first), out, err.
using CommandFunction = int (*)(int, const char* const[], std::FILE*, std::FILE*);

// Runs `command` as `name` with `arguments` after its name, writing to `out` (a fresh
// temporary file unless given; closed here) and a temporary file for standard error.
// The output of an `out` that cannot be read back (/dev/full) is empty.
CommandRun RunCommand(CommandFunction command, const std::string& name,
                      const std::vector<std::string>& arguments, std::FILE* out = nullptr);

}  // namespace outline_extrude
