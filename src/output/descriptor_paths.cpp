#include "output/descriptor_paths.h"

#include "names/output_names.h"
#include "output/failure_report.h"
#include "output/run_interruption.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace outline_extrude {

namespace {

constexpr int CreationAttempts = 100;

std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A folder of this process's user that no one else may enter. Another user who may write
// the scratch folder could have put a folder of theirs in the place of the one just made.
bool IsPrivateFolder(int folder) {
  struct stat status {};
  return fstat(folder, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
         (status.st_mode & 077) == 0;
}

}  // namespace

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::vector<std::string> ScratchFolders() {
  const char* folder = std::getenv("TMPDIR");
  std::vector<std::string> folders;
  if (folder && folder[0] != '\0' && std::strcmp(folder, "/tmp") != 0) {
    folders.push_back(std::string(folder) + "/");
  }
  folders.push_back("/tmp/");
  return folders;
}

PrivateLink::PrivateLink(int file, const std::string& outputName)
    : linkName_(FileNameOf(outputName)) {
  const BlockedInterruptions blocked;  // made and recorded at once
  if (!MakeFolder(outputName)) return;
  if (symlinkat(DescriptorPath(file).c_str(), folder_, linkName_.c_str()) != 0) {
    ReportFailure(outputName, std::string("cannot make a private link to its temporary file in ") +
                                  scratch_ + ": " + std::strerror(errno));
    return;
  }
  SetPendingPrivateLink(parent_, folderName_, folder_, linkName_);
  path_ = DescriptorPath(folder_) + "/" + linkName_;
}

PrivateLink::~PrivateLink() {
  const BlockedInterruptions blocked;
  if (!path_.empty()) unlinkat(folder_, linkName_.c_str(), 0);
  if (!folderName_.empty()) unlinkat(parent_, folderName_.c_str(), AT_REMOVEDIR);
  ClearPendingPrivateLink();
  if (folder_ >= 0) close(folder_);
  if (parent_ >= 0) close(parent_);
}

// Makes the private folder, named as a temporary file of the output would be, in the first
// scratch folder that takes it, and opens it; false, with a message, when that fails.
bool PrivateLink::MakeFolder(const std::string& outputName) {
  std::string tried;
  for (const std::string& scratch : ScratchFolders()) {
    if (MakeFolderIn(scratch)) break;
    tried += (tried.empty() ? "" : " nor in ") + scratch;
  }
  if (folderName_.empty()) {
    ReportFailure(outputName,
                  "cannot make a private folder in " + tried + ": " + std::strerror(errno));
    return false;
  }
  folder_ = openat(parent_, folderName_.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder_ >= 0 && IsPrivateFolder(folder_)) return true;
  ReportFailure(outputName, "cannot make a private folder in " + scratch_ +
                                ": another user replaced the one just made");
  return false;
}

// Makes the private folder in `scratch`; false, with errno set and nothing left open, when
// that folder cannot be opened or takes no new folder.
bool PrivateLink::MakeFolderIn(const std::string& scratch) {
  parent_ = open(scratch.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (int attempt = 0; parent_ >= 0 && attempt < CreationAttempts; ++attempt) {
    const std::string name = TemporaryFileName(linkName_, TemporaryRandomPart());
    if (mkdirat(parent_, name.c_str(), 0700) == 0) {
      folderName_ = name;
      scratch_ = scratch;
      return true;
    }
    if (errno != EEXIST) break;
  }
  const int error = errno;
  if (parent_ >= 0) close(parent_);
  parent_ = -1;
  errno = error;
  return false;
}

}  // namespace outline_extrude
