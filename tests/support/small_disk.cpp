/*
 * Mounts a tmpfs over the scratch directory and uses up its space or inodes on request. The
 * destructor unmounts first; directory_ is destroyed after that and removes the bare mount point.
 */
#include "support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>

namespace outline_extrude {

SmallDisk::SmallDisk(std::uintmax_t bytes, std::uintmax_t inodes) {
  std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (inodes != 0) options += ",nr_inodes=" + std::to_string(inodes);
  mounted_ = geteuid() == 0 && mount("tmpfs", directory_.Path().c_str(), "tmpfs",
                                     MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH takes the mount out of the tree even while a file on it is still open.
  if (mounted_) umount2(directory_.Path().c_str(), MNT_DETACH);
}

void SmallDisk::LeaveFree(std::uintmax_t freeBytes) const {
  struct statvfs status {};
  if (statvfs(Path().c_str(), &status) != 0) throw std::runtime_error("statvfs failed");
  const std::uintmax_t available = std::uintmax_t{status.f_bavail} * status.f_frsize;
  if (available < freeBytes) throw std::runtime_error("the small disk is too small");
  // With 65536 bytes available and 8192 to leave free, the filler gets 57344 bytes.
  std::ofstream(Path() / "filler", std::ios::binary) << std::string(available - freeBytes, '\0');
}

void SmallDisk::UseUpInodes() const {
  for (int count = 0; count < 1000; ++count) {
    const std::string name = (Path() / ("inode-" + std::to_string(count))).string();
    // O_EXCL makes each success a new inode, never a reopened file.
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    // ENOSPC is the goal here; other errors throw.
    if (file < 0 && errno == ENOSPC) return;
    if (file < 0) throw std::runtime_error("cannot create " + name);
    close(file);
  }
  throw std::runtime_error("the small disk has too many inodes to use up");
}

}  // namespace outline_extrude
