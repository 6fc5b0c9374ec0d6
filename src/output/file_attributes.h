// File attributes: what a replaced output keeps of the file it replaces, its owner, group,
// permission bits and extended attributes (its ACLs among them), carried onto the new file
// before that takes the name. Each part is carried as far as this process may set it: another
// owner only for root, a group only for its members, security.* and trusted.* names only with
// the privilege they need; the rest stays as the new file has it. Never changes the earlier
// file, and never looks at the folder.
#pragma once

#include <sys/stat.h>

#include <string>

namespace outline_extrude {

// Gives the open file `file` the owner, group, permission bits and extended attributes of the
// regular file `earlierName`, which lstat saw as `earlier`; extended attributes that the earlier
// file lacks are removed. A setuid or setgid bit is carried only with its owner or group. What
// the process may not set, or the file system does not keep, is passed over. False, with errno
// set, on any other failure (a full disk, an I/O error); the new file is then half done.
bool CarryOverAttributes(const std::string& earlierName, const struct stat& earlier, int file);

}  // namespace outline_extrude
