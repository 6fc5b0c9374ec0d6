// A small disk for write-fault tests: a tmpfs of a given size (and, if asked, inode
// count) mounted on a fresh scratch directory for the object's lifetime, which can be
// filled up to leave an exact number of bytes free, or no inode. Mounting needs root;
// without it the disk is not mounted and the tests that need it skip.
#pragma once

#include "support/scratch_directory.h"

#include <cstdint>
#include <filesystem>

namespace outline_extrude {

class SmallDisk {
 public:
  // tmpfs gives every file whole pages of this size.
  static constexpr std::uintmax_t PageSize = 4096;

  // `inodes` 0 leaves tmpfs's default, plenty.
  explicit SmallDisk(std::uintmax_t bytes, std::uintmax_t inodes = 0);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // False when the test does not run as root or the mount was refused.
  bool IsMounted() const { return mounted_; }
  const std::filesystem::path& Path() const { return directory_.Path(); }

  // Writes a filler file so that exactly `freeBytes` (whole pages) stay free; throws when
  // fewer are free already.
  void LeaveFree(std::uintmax_t freeBytes) const;

  // Creates empty files ("inode-N") until the disk has no inode left: no new file, not
  // even an empty one, can be made. Throws when it takes more than a thousand.
  void UseUpInodes() const;

 private:
  ScratchDirectory directory_{"small_disk_"};
  bool mounted_ = false;
};

// Why a test without a small disk skips.
constexpr const char* NoSmallDisk = "a full disk is a tmpfs mounted for the test: run as root";

}  // namespace outline_extrude
