// Process-wide state a test changes for its own length and gives back afterwards: the
// DISPLAY variable and others, the working directory, and a signal ignored, which the
// programs the test starts inherit. Not for tests that run in parallel threads; each
// object restores exactly what it found.
#pragma once

#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>

namespace outline_extrude {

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

// Sets the environment variable `name` to `value`, or unsets it for no value; the previous
// value (or its absence) comes back on destruction.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(const std::string& name, const std::optional<std::string>& value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Ignores `signalNumber`, as nohup does for SIGHUP: a program started meanwhile begins
// with it ignored. The earlier action comes back on destruction.
class ScopedIgnoredSignal {
 public:
  explicit ScopedIgnoredSignal(int signalNumber);
  ~ScopedIgnoredSignal();
  ScopedIgnoredSignal(const ScopedIgnoredSignal&) = delete;
  ScopedIgnoredSignal& operator=(const ScopedIgnoredSignal&) = delete;

 private:
  int signalNumber_;
  struct sigaction previous_ {};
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

}  // namespace outline_extrude
