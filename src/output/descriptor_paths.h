// Descriptor paths: names under which a library that opens its files by name reaches a
// file this process holds open, and nothing else, whatever is done meanwhile to the file's
// own name in a folder another user may write: "/proc/self/fd/N" (DescriptorPath), or, for
// a writer that insists on an extension of its own, a private link (PrivateLink). Also
// where files go that cannot go beside their output (ScratchFolders). Opens and removes
// only what it makes itself; never touches the file it leads to.
#pragma once

#include <string>
#include <vector>

namespace outline_extrude {

// The path that leads to whatever the descriptor `fd` of this process has open.
std::string DescriptorPath(int fd);

// The folders for files that cannot go beside their output, in the order to try them:
// $TMPDIR when set, then /tmp (for a $TMPDIR that is missing, relative to a folder that
// lacks it, or closed to this user); each with a slash at the end.
std::vector<std::string> ScratchFolders();

// A link named as the output `outputName`'s file, so ending in its extension (the PLY
// writer insists on its own, and adds ".ply" to any other name), that leads to the open
// file `file`: a symbolic link to its DescriptorPath, in a folder of this process's own
// (mode 0700) made for it in the first of the ScratchFolders that takes it, reached through that
// folder's own descriptor, so that no other user can put anything in its way. The folder is named
// as a temporary file of the output would be there. Link and folder are removed when the object
// goes, and on a signal (run_interruption.h).
class PrivateLink {
 public:
  // False from IsUsable, with a one-line message naming `outputName`, when the folder or
  // the link cannot be made.
  PrivateLink(int file, const std::string& outputName);
  ~PrivateLink();
  PrivateLink(const PrivateLink&) = delete;
  PrivateLink& operator=(const PrivateLink&) = delete;

  bool IsUsable() const { return !path_.empty(); }

  // Where the writer opens the file: "/proc/self/fd/D/LINKNAME".
  const std::string& Path() const { return path_; }

 private:
  bool MakeFolder(const std::string& outputName);
  bool MakeFolderIn(const std::string& scratch);

  std::string scratch_;  // the scratch folder's name
  int parent_ = -1;      // the scratch folder
  int folder_ = -1;      // the private folder in it
  std::string folderName_;
  std::string linkName_;
  std::string path_;
};

}  // namespace outline_extrude
