// File attributes: what a replaced output keeps of the file it replaces, its owner, group,
// permission bits and extended attributes (its ACLs among them), carried onto the new file
// before that takes the name. Each part is carried as far as this process may set it: another
// owner only for root, a group only for its members, security.* and trusted.* names only with
// the privilege they need; the rest stays as the new file has it. And what a new output with
// no file to replace takes from its folder when root makes it in another user's folder: that
// user's ownership. Never changes the earlier file or the folder.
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

// Gives the open file `file`, an output where no file stood, the owner and group of its
// folder (as fstat saw it as `folder`) when this process is root and the folder belongs to
// another user, so that the user's next run can replace it; otherwise leaves it as it is.
// A file system that keeps no owner is passed over. False, with errno set, on any other
// failure.
bool GiveFolderOwner(const struct stat& folder, int file);

}  // namespace outline_extrude
