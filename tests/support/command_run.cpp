/*
 * Calls a command function in this process with a C-style argument vector, lets it write to two
 * streams, then rewinds, reads and closes both to return their text with the status.
 */
#include "support/command_run.h"

namespace outline_extrude {
namespace {

// Everything written to `file` from its start; closes it.
std::string ContentsOf(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    text.append(buffer, got);
  }
  std::fclose(file);
  return text;
}

}  // namespace

CommandRun RunCommand(CommandFunction command, const std::string& name,
                      const std::vector<std::string>& arguments, std::FILE* out) {
  // These pointers borrow from name and arguments, which outlive the call.
  std::vector<const char*> argv = {name.c_str()};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  if (!out) out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = command(static_cast<int>(argv.size()), argv.data(), out, err);
  return {status, ContentsOf(out), ContentsOf(err)};
}

}  // namespace outline_extrude
