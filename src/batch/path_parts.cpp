/*
 * Cuts a path string at its last slash, so "maps/" gives folder "maps" and an empty file name.
 */
#include "batch/path_parts.h"

namespace outline_extrude::batch {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a.csv" the slash is at 0, and substr(0, 0) would lose the root.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace outline_extrude::batch
