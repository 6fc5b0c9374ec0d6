#include "support/scoped_process_state.h"

#include <cstdlib>

ScopedUnsetDisplay::ScopedUnsetDisplay() {
  if (const char* display = std::getenv("DISPLAY")) previous_ = display;
  unsetenv("DISPLAY");
}

ScopedUnsetDisplay::~ScopedUnsetDisplay() {
  if (previous_) setenv("DISPLAY", previous_->c_str(), 1);
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  std::error_code ignored;  // a destructor must not throw; the directory was there before
  std::filesystem::current_path(previous_, ignored);
}
