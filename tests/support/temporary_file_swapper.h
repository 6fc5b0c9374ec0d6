// Another user at work in a folder of theirs while a run writes there: a child process,
// running as that user, replaces every hidden file of the folder whose name ends in a
// given extension (the run's temporary files) by a symbolic link to a file of the test's
// choosing, as fast as it can, until stopped or until its deadline. Needs root.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace outline_extrude {

class TemporaryFileSwapper {
 public:
  // Starts swapping at once; `folder` must be writable by `user`.
  TemporaryFileSwapper(const std::filesystem::path& folder, uid_t user,
                       const std::string& extension, const std::filesystem::path& target,
                       std::chrono::seconds deadline = std::chrono::seconds(300));
  ~TemporaryFileSwapper();
  TemporaryFileSwapper(const TemporaryFileSwapper&) = delete;
  TemporaryFileSwapper& operator=(const TemporaryFileSwapper&) = delete;

  // Stops the child; returns how many files it swapped, or -1 when it did not start.
  int Stop();

 private:
  pid_t pid_ = -1;
  int countPipe_ = -1;  // a byte for every swap
};

}  // namespace outline_extrude
