/*
 * Formats the one-line messages and version text, and writes output so that failure reaches the
 * caller.
 */
#include "cli/command_output.h"

#include "names/printable_text.h"

#include <cerrno>

namespace outline_extrude::cli {

void PrintMessage(std::FILE* err, std::string_view command, std::string_view message) {
  const std::string line = std::string(command) + ": " + PrintableText(message) + "\n";
  std::fputs(line.c_str(), err);
}

void PrintUsageError(std::FILE* err, std::string_view command, std::string_view reason) {
  PrintMessage(err, command, std::string(reason) + " (see --help)");
}

bool WriteAndFlush(std::FILE* out, std::string_view text, int& error) {
  // Cleared so that a failure setting no errno gives 0, not a stale code.
  errno = 0;
  // fwrite may only fill the buffer; a full disk can first show at the flush.
  if (std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0 &&
      !std::ferror(out)) {
    return true;
  }
  error = errno;
  return false;
}

std::string VersionText(std::string_view command) {
  return std::string(command) + " " + OUTLINE_EXTRUDE_VERSION + "\n";
}

}  // namespace outline_extrude::cli
