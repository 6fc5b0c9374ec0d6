#include "output/replacement_file.h"

#include "names/output_names.h"
#include "output/failure_report.h"
#include "output/file_attributes.h"
#include "output/run_interruption.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace outline_extrude {

namespace {

constexpr int CreationAttempts = 100;
// While it is written, a temporary file is for its owner's eyes only.
constexpr mode_t PrivateMode = 0600;

// Six letters or digits, fresh for every temporary file.
std::string RandomPart() {
  static constexpr char Alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[TemporaryRandomLength] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Never seen on Linux; the pid and a counter still make clashes rare, and O_EXCL
    // makes them harmless.
    const auto seed = static_cast<unsigned>(getpid()) * 2654435761u;
    for (std::size_t i = 0; i < TemporaryRandomLength; ++i) {
      bytes[i] = static_cast<unsigned char>(seed >> (4 * i));
    }
  }
  std::string part;
  for (const unsigned char byte : bytes) part += Alphabet[byte % (sizeof Alphabet - 1)];
  return part;
}

// The folder part of `name` with its last slash; empty for a name without one.
std::string FolderPrefixOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// A fresh temporary name in `folder` (empty, or ending in a slash) for `name` =
// FOLDER/STEM.EXT. It keeps the extension, since some writers add theirs to a name that
// lacks it.
std::string TemporaryName(const std::string& folder, const std::string& name) {
  return folder + TemporaryFileName(name.substr(FolderPrefixOf(name).size()), RandomPart());
}

// Where the new file is written when the output's folder takes none: $TMPDIR, else /tmp.
std::string FolderElsewhere() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder && folder[0] != '\0' ? folder : "/tmp") + "/";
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

ReplacementFile::ReplacementFile(const std::string& name) : name_(name) {
  if (Refuses()) return;
  if (CreateTemporaryFile(FolderPrefixOf(name))) return;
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
}

bool ReplacementFile::Refuses() {
  struct stat status {};
  if (lstat(name_.c_str(), &status) != 0) return false;  // nothing there, or the writer says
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
    if (access(name_.c_str(), W_OK) != 0) {
      ReportFailure(name_, Because("cannot replace it", errno));
      return true;
    }
    hasEarlier_ = true;
    earlier_ = status;
  }
  return false;
}

bool ReplacementFile::CreateTemporaryFile(const std::string& folder) {
  for (int attempt = 0; attempt < CreationAttempts; ++attempt) {
    const std::string path = TemporaryName(folder, name_);
    const BlockedInterruptions blocked;  // created and recorded at once
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    SetPendingTemporaryFile(path, name_);
    struct stat created {};
    fstat(file, &created);
    createdMode_ = created.st_mode & 07777;  // what a plain writer's file would get
    fchmod(file, PrivateMode);
    file_ = file;
    writePath_ = path;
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
  const std::string folder = FolderElsewhere();
  if (CreateTemporaryFile(folder)) return;
  ReportFailure(name_, Because("no new file can be made in its folder, nor in " + folder, errno));
  close(earlierFile_);
  earlierFile_ = -1;
}

// Opens the earlier output for writing, never creating, truncating or following it; a named
// pipe swapped in meanwhile neither blocks the open nor passes the check.
bool ReplacementFile::OpenEarlierFile() {
  earlierFile_ = open(name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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

bool ReplacementFile::Rename() {
  const bool carried =
      hasEarlier_ ? CarryOverAttributes(name_, earlier_, file_) : fchmod(file_, createdMode_) == 0;
  if (!carried) {
    ReportFailure(name_, Because("cannot give the new file the owner, permissions and attributes "
                                 "of the earlier one",
                                 errno));
    return false;
  }
  int error = 0;
  {
    const BlockedInterruptions blocked;  // renamed and forgotten at once
    if (rename(writePath_.c_str(), name_.c_str()) == 0) {
      ClearPendingTemporaryFile();
      close(file_);
      file_ = -1;
      return true;
    }
    error = errno;
  }
  // A sticky folder lets no one but its owner replace another user's file: written in place,
  // as where the folder takes no new file.
  if (error == EPERM && hasEarlier_) return OpenEarlierFile() && OverwriteEarlierFile();
  ReportFailure(name_, Because("cannot put the new file in place", error));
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
  unlink(writePath_.c_str());
  ClearPendingTemporaryFile();
  close(file_);
  file_ = -1;
}

}  // namespace outline_extrude
