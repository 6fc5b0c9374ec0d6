// Process-wide state a test changes for its own length and gives back afterwards: the
// DISPLAY variable and the working directory. Not for tests that run in parallel
// threads; each object restores exactly what it found.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Unsets DISPLAY, so that nothing started or called meanwhile can render; the previous
// value (or its absence) comes back on destruction.
class ScopedUnsetDisplay {
 public:
  ScopedUnsetDisplay();
  ~ScopedUnsetDisplay();
  ScopedUnsetDisplay(const ScopedUnsetDisplay&) = delete;
  ScopedUnsetDisplay& operator=(const ScopedUnsetDisplay&) = delete;

 private:
  std::optional<std::string> previous_;
};

// Makes `directory` the working directory; the previous one comes back on destruction.
// Throws, as std::filesystem::current_path does, when the directory cannot be entered.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::filesystem::path& directory);
  ~ScopedWorkingDirectory();
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};
