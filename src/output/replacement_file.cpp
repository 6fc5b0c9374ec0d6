#include "output/replacement_file.h"

#include "names/output_names.h"
#include "output/descriptor_paths.h"
#include "output/failure_report.h"
#include "output/file_attributes.h"
#include "output/run_interruption.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace outline_extrude {

namespace {

constexpr int CreationAttempts = 100;
// While it is written, a temporary file is for its owner's eyes only.
constexpr mode_t PrivateMode = 0600;

// The folder part of `name` with its last slash; empty for a name without one.
std::string FolderPrefixOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// Opens `folder` (empty: the working folder) for the *at calls alone.
int OpenFolderPath(const std::string& folder) {
  return open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool IsSpecialFile(mode_t mode) {
  return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

// The only failures to create a file after which an output is written in place: the folder
// refuses new files. A full disk, a quota, a limit on open files or a long name fail the
// output instead, since writing in place could not do better.
bool FolderRefusesNewFiles(int error) { return error == EACCES || error == EROFS; }

std::string Because(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// Copies the first `size` bytes of `from` over the start of `to`. False, with errno set,
// when a read or a write fails.
bool CopyContents(int from, int to, off_t size) {
  char buffer[1 << 16];
  for (off_t offset = 0; offset < size;) {
    const auto wanted = static_cast<std::size_t>(std::min<off_t>(size - offset, sizeof buffer));
    const ssize_t got = pread(from, buffer, wanted, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;  // shorter than it was a moment ago
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put =
          pwrite(to, buffer + done, static_cast<std::size_t>(got - done), offset + done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        if (put == 0) errno = EIO;
        return false;
      }
      done += put;
    }
    offset += got;
  }
  return true;
}

// Gives `file` the blocks for its first `size` bytes before any of them is overwritten, so
// that a full disk or a quota fails here, with the file as it was; returns 0 or the error.
// A file system that cannot reserve space (EOPNOTSUPP) is written without.
int ReserveRoom(int file, off_t size) {
  if (size == 0 || fallocate(file, 0, 0, size) == 0 || errno == EOPNOTSUPP) return 0;
  return errno;
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& name)
    : name_(name), fileName_(name.substr(FolderPrefixOf(name).size())) {
  if (!OpenFolder() || Refuses()) return;
  if (CreateTemporaryFile(folder_)) return;
  const int error = errno;
  if (FolderRefusesNewFiles(error)) {
    StartInPlace(error);
    return;
  }
  ReportFailure(name, Because("cannot create a temporary file beside it", error));
}

ReplacementFile::~ReplacementFile() {
  if (file_ >= 0) RemoveTemporaryFile();
  if (earlierFile_ >= 0) close(earlierFile_);
  if (scratchFolder_ >= 0) close(scratchFolder_);
  if (folder_ >= 0) close(folder_);
}

// Opened once, so that moving or replacing the folder meanwhile changes nothing.
bool ReplacementFile::OpenFolder() {
  folder_ = OpenFolderPath(FolderPrefixOf(name_));
  if (folder_ >= 0) return true;
  ReportFailure(name_, Because("cannot open its folder", errno));
  return false;
}

bool ReplacementFile::Refuses() {
  struct stat status {};
  // Nothing there, or the writer says.
  if (fstatat(folder_, fileName_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  isLink_ = S_ISLNK(status.st_mode);
  if (S_ISDIR(status.st_mode)) {
    ReportFailure(name_, "a directory has this name: not written");
    return true;
  }
  if (IsSpecialFile(status.st_mode)) {
    ReportFailure(name_, "a named pipe, socket or device has this name: not written");
    return true;
  }
  if (S_ISREG(status.st_mode)) {
    // Renaming would replace even a file that this user may not write: it stays.
    if (faccessat(folder_, fileName_.c_str(), W_OK, 0) != 0) {
      ReportFailure(name_, Because("cannot replace it", errno));
      return true;
    }
    hasEarlier_ = true;
    earlier_ = status;
  }
  return false;
}

bool ReplacementFile::CreateTemporaryFile(int folder) {
  for (int attempt = 0; attempt < CreationAttempts; ++attempt) {
    const std::string temporaryName = TemporaryFileName(fileName_, TemporaryRandomPart());
    const BlockedInterruptions blocked;  // created and recorded at once
    const int file = openat(folder, temporaryName.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    SetPendingTemporaryFile(folder, temporaryName, name_);
    struct stat created {};
    fstat(file, &created);
    createdMode_ = created.st_mode & 07777;  // what a plain writer's file would get
    fchmod(file, PrivateMode);
    file_ = file;
    temporaryName_ = temporaryName;
    writePath_ = DescriptorPath(file);
    return true;
  }
  errno = EEXIST;
  return false;
}

// The folder takes no new file: a writable earlier output is opened now, so that a name
// that cannot be written in place fails before any work, and the new file goes elsewhere.
void ReplacementFile::StartInPlace(int creationError) {
  if (!hasEarlier_) {
    // In place, a symbolic link would be followed: refused instead.
    ReportFailure(name_, Because(isLink_ ? "cannot replace this symbolic link: no new file can "
                                           "be made in its folder"
                                         : "cannot create it",
                                 creationError));
    return;
  }
  if (!OpenEarlierFile()) return;
  std::string tried;
  for (const std::string& scratch : ScratchFolders()) {
    scratchFolder_ = OpenFolderPath(scratch);
    if (scratchFolder_ >= 0 && CreateTemporaryFile(scratchFolder_)) return;
    const int error = errno;
    if (scratchFolder_ >= 0) close(scratchFolder_);
    scratchFolder_ = -1;
    errno = error;
    tried += ", nor in " + scratch;
  }
  ReportFailure(name_, Because("no new file can be made in its folder" + tried, errno));
  close(earlierFile_);
  earlierFile_ = -1;
}

// Opens the earlier output for writing, never creating, truncating or following it; a named
// pipe swapped in meanwhile neither blocks the open nor passes the check.
bool ReplacementFile::OpenEarlierFile() {
  earlierFile_ = openat(folder_, fileName_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (earlierFile_ < 0) {
    ReportFailure(name_, errno == ELOOP ? "cannot replace this symbolic link: its folder refuses "
                                          "that, and it is never followed"
                                        : Because("cannot write it in place", errno));
    return false;
  }
  struct stat status {};
  if (fstat(earlierFile_, &status) == 0 && S_ISREG(status.st_mode)) return true;
  ReportFailure(name_, "cannot write it in place: it is no longer a regular file");
  close(earlierFile_);
  earlierFile_ = -1;
  return false;
}

bool ReplacementFile::PutInPlace() {
  if (file_ < 0) return false;
  const bool done = earlierFile_ >= 0 ? OverwriteEarlierFile() : Rename();
  if (file_ >= 0) RemoveTemporaryFile();
  return done;
}

// The earlier file's attributes, or, where no file stood, the folder owner's ownership.
bool ReplacementFile::GiveAttributes() {
  if (hasEarlier_) {
    return CarryOverAttributes(DescriptorPath(folder_) + "/" + fileName_, earlier_, file_);
  }
  struct stat folder {};
  return fstat(folder_, &folder) == 0 && GiveFolderOwner(folder, file_) &&
         fchmod(file_, createdMode_) == 0;
}

// True when the temporary name still names the file written: another user who may write
// the folder can have moved it, or put a link to some other file in its place.
bool ReplacementFile::TemporaryNameIsOurs() const {
  struct stat named {};
  struct stat written {};
  return fstatat(folder_, temporaryName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstat(file_, &written) == 0 && named.st_dev == written.st_dev &&
         named.st_ino == written.st_ino;
}

bool ReplacementFile::Rename() {
  if (!GiveAttributes()) {
    ReportFailure(name_, Because("cannot give the new file the owner, permissions and attributes "
                                 "of the earlier one",
                                 errno));
    return false;
  }
  // A swapped temporary file once let root write a picture over a file of the swapper's
  // choosing: what is no longer ours is never put in place.
  if (!TemporaryNameIsOurs()) {
    ReportFailure(name_,
                  "its temporary file was moved or replaced while it was written: the "
                  "new file is not put in place");
    return false;
  }
  int error = 0;
  {
    const BlockedInterruptions blocked;  // renamed and forgotten at once
    if (renameat(folder_, temporaryName_.c_str(), folder_, fileName_.c_str()) == 0) {
      ClearPendingTemporaryFile();
      close(file_);
      file_ = -1;
      return NoLinkWasRenamed();
    }
    error = errno;
  }
  // A sticky folder lets no one but its owner replace another user's file: written in place,
  // as where the folder takes no new file.
  if (error == EPERM && hasEarlier_) return OpenEarlierFile() && OverwriteEarlierFile();
  ReportFailure(name_, Because("cannot put the new file in place", error));
  return false;
}

// A symbolic link swapped in at the temporary name in the instant between the check and
// the rename was put in place: it is taken away again. (A regular file at the name can be
// another run's of the same table, which is no failure.)
bool ReplacementFile::NoLinkWasRenamed() {
  struct stat named {};
  if (fstatat(folder_, fileName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISLNK(named.st_mode)) {
    return true;
  }
  unlinkat(folder_, fileName_.c_str(), 0);
  ReportFailure(name_,
                "its temporary file was replaced by a symbolic link while it was put in "
                "place: the link is removed");
  return false;
}

bool ReplacementFile::OverwriteEarlierFile() {
  struct stat written {};
  struct stat before {};
  if (fstat(file_, &written) != 0 || fstat(earlierFile_, &before) != 0) {
    ReportFailure(name_, Because("cannot write it in place", errno));
    return false;
  }
  // Held back until the earlier file is whole again, new or old: a signal never cuts it.
  const BlockedInterruptions blocked;
  if (const int error = ReserveRoom(earlierFile_, written.st_size)) {
    const int ignored = ftruncate(earlierFile_, before.st_size);  // a failed reservation may grow
    (void)ignored;
    ReportFailure(name_, Because("no room to write it in place: the earlier file is kept", error));
    return false;
  }
  const bool copied = CopyContents(file_, earlierFile_, written.st_size) &&
                      ftruncate(earlierFile_, written.st_size) == 0;
  int error = copied ? 0 : errno;
  if (close(earlierFile_) != 0 && copied) error = errno;  // a write error reported late
  earlierFile_ = -1;
  if (error == 0) return true;
  ReportFailure(name_, Because("writing it in place failed half-way, so it is cut", error));
  return false;
}

void ReplacementFile::RemoveTemporaryFile() {
  const BlockedInterruptions blocked;
  unlinkat(TemporaryFolder(), temporaryName_.c_str(), 0);
  ClearPendingTemporaryFile();
  close(file_);
  file_ = -1;
}

}  // namespace outline_extrude
