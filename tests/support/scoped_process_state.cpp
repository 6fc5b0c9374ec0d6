/*
 * Each constructor records the state it finds before changing it, and the destructor puts that
 * record back. The state belongs to the whole process, so objects changing the same thing must end
 * in reverse order, as nested scopes do.
 */
#include "support/scoped_process_state.h"

#include <cstdlib>

namespace outline_extrude {

ScopedUnsetDisplay::ScopedUnsetDisplay() {
  // Copied first, because unsetenv may invalidate the pointer getenv returned.
  if (const char* display = std::getenv("DISPLAY")) previous_ = display;
  unsetenv("DISPLAY");
}

ScopedUnsetDisplay::~ScopedUnsetDisplay() {
  if (previous_) setenv("DISPLAY", previous_->c_str(), 1);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const std::string& name,
                                                     const std::optional<std::string>& value)
    : name_(name) {
  if (const char* previous = std::getenv(name.c_str())) previous_ = previous;
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  // A variable that was set but empty is recorded as an empty string, and so is set again, not
  // unset.
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedIgnoredSignal::ScopedIgnoredSignal(int signalNumber) : signalNumber_(signalNumber) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  // An ignored signal stays ignored across exec, whereas a handler would be reset.
  sigaction(signalNumber, &ignore, &previous_);
}

ScopedIgnoredSignal::~ScopedIgnoredSignal() { sigaction(signalNumber_, &previous_, nullptr); }

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  std::error_code ignored;  // a destructor must not throw; the directory was there before
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace outline_extrude
