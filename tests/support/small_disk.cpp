#include "support/small_disk.h"

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

SmallDisk::SmallDisk(std::uintmax_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  mounted_ = geteuid() == 0 && mount("tmpfs", directory_.Path().c_str(), "tmpfs",
                                     MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) umount2(directory_.Path().c_str(), MNT_DETACH);
}

void SmallDisk::LeaveFree(std::uintmax_t freeBytes) const {
  struct statvfs status {};
  if (statvfs(Path().c_str(), &status) != 0) throw std::runtime_error("statvfs failed");
  const std::uintmax_t available = std::uintmax_t{status.f_bavail} * status.f_frsize;
  if (available < freeBytes) throw std::runtime_error("the small disk is too small");
  std::ofstream(Path() / "filler", std::ios::binary) << std::string(available - freeBytes, '\0');
}
