#include "output/file_attributes.h"

#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace outline_extrude {

namespace {

// The errors that mean "this process may not set that part, or the file system keeps none".
bool MayNotSet(int error) {
  return error == EPERM || error == EACCES || error == ENOTSUP || error == EINVAL;
}

// Runs `read` (a listxattr or getxattr call taking a buffer and its size) into `bytes`: asks
// for the size first, and again should the value grow in between. False, with errno set,
// when the call fails.
template <typename Read>
bool ReadWhole(Read read, std::string& bytes) {
  for (;;) {
    const ssize_t size = read(nullptr, 0);
    if (size < 0) return false;
    bytes.resize(static_cast<std::size_t>(size));
    const ssize_t got = read(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// The names of a NUL-separated attribute list.
std::vector<std::string> NamesIn(const std::string& list) {
  std::vector<std::string> names;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = list.find('\0', start);
    names.push_back(list.substr(start, end - start));
    start = end == std::string::npos ? list.size() : end + 1;
  }
  return names;
}

// Root gives the earlier owner and group; anyone else keeps the owner, and gives the group
// where the user belongs to it.
bool CarryOwner(const struct stat& earlier, int file) {
  if (fchown(file, earlier.st_uid, earlier.st_gid) == 0) return true;
  if (!MayNotSet(errno)) return false;
  return fchown(file, static_cast<uid_t>(-1), earlier.st_gid) == 0 || MayNotSet(errno);
}

// After the owner and the attributes: a change of owner clears setuid and setgid, and the
// ACL's mask follows the group bits, which come from the same earlier file.
bool CarryMode(const struct stat& earlier, int file) {
  struct stat now {};
  if (fstat(file, &now) != 0) return false;
  mode_t mode = earlier.st_mode & 07777;
  if (now.st_uid != earlier.st_uid) mode &= ~static_cast<mode_t>(S_ISUID);
  if (now.st_gid != earlier.st_gid) mode &= ~static_cast<mode_t>(S_ISGID);
  return fchmod(file, mode) == 0 || MayNotSet(errno);
}

// The earlier file is read by name, since it need not be readable for its attributes.
bool CarryExtendedAttributes(const std::string& earlierName, int file) {
  std::string earlierList;
  std::string newList;
  const char* earlierPath = earlierName.c_str();
  if (!ReadWhole(
          [&](char* buffer, std::size_t size) { return llistxattr(earlierPath, buffer, size); },
          earlierList) &&
      !MayNotSet(errno)) {
    return false;
  }
  if (!ReadWhole([&](char* buffer, std::size_t size) { return flistxattr(file, buffer, size); },
                 newList) &&
      !MayNotSet(errno)) {
    return false;
  }
  const std::vector<std::string> earlierNames = NamesIn(earlierList);
  // Such as an ACL inherited from the folder's default ACL, which the earlier file did not have.
  for (const std::string& name : NamesIn(newList)) {
    if (std::find(earlierNames.begin(), earlierNames.end(), name) != earlierNames.end()) continue;
    if (fremovexattr(file, name.c_str()) != 0 && errno != ENODATA && !MayNotSet(errno)) {
      return false;
    }
  }
  for (const std::string& name : earlierNames) {
    std::string value;
    if (!ReadWhole(
            [&](char* buffer, std::size_t size) {
              return lgetxattr(earlierPath, name.c_str(), buffer, size);
            },
            value)) {
      if (errno == ENODATA || MayNotSet(errno)) continue;
      return false;
    }
    if (fsetxattr(file, name.c_str(), value.data(), value.size(), 0) != 0 && !MayNotSet(errno)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool CarryOverAttributes(const std::string& earlierName, const struct stat& earlier, int file) {
  return CarryOwner(earlier, file) && CarryExtendedAttributes(earlierName, file) &&
         CarryMode(earlier, file);
}

bool GiveFolderOwner(const struct stat& folder, int file) {
  if (geteuid() != 0 || folder.st_uid == 0) return true;
  return fchown(file, folder.st_uid, folder.st_gid) == 0 || MayNotSet(errno);
}

}  // namespace outline_extrude
