#include "output/replacement_file.h"

#include "output/failure_report.h"
#include "output/run_interruption.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr int RandomLength = 6;
constexpr int CreationAttempts = 100;
constexpr std::size_t ExtensionLength = 4;  // ".stl", ".png", ...
// A file name holds 255 bytes: "." + stem + "." + the random part + extension must fit.
constexpr std::size_t MaxStemLength = 255 - 2 - RandomLength - ExtensionLength;

// Six letters or digits, fresh for every temporary file.
std::string RandomPart() {
  static constexpr char Alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[RandomLength] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Never seen on Linux; the pid and a counter still make clashes rare, and O_EXCL
    // makes them harmless.
    const auto seed = static_cast<unsigned>(getpid()) * 2654435761u;
    for (int i = 0; i < RandomLength; ++i) bytes[i] = static_cast<unsigned char>(seed >> (4 * i));
  }
  std::string part;
  for (const unsigned char byte : bytes) part += Alphabet[byte % (sizeof Alphabet - 1)];
  return part;
}

// The temporary name for `name` = FOLDER/STEM.EXT: FOLDER/.STEM.RANDOM.EXT. It keeps the
// extension, since some writers add theirs to a name that lacks it.
std::string TemporaryName(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t extensionStart =
      std::max(name.size(), fileStart + ExtensionLength) - ExtensionLength;
  const std::size_t stemLength = std::min(extensionStart - fileStart, MaxStemLength);
  return name.substr(0, fileStart) + "." + name.substr(fileStart, stemLength) + "." + RandomPart() +
         name.substr(extensionStart);
}

bool IsSpecialFile(mode_t mode) {
  return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& name) : name_(name), writePath_(name) {
  if (Refuses(name)) return;
  usable_ = true;
  if (!CreateTemporaryFile(name)) {
    struct stat status {};
    // In place, a symbolic link would be followed: refused instead.
    if (lstat(name.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      ReportFailure(name, "cannot replace this symbolic link: no new file can be made here");
      usable_ = false;
    }
  }
}

ReplacementFile::~ReplacementFile() {
  if (temporary_) RemoveTemporaryFile();
}

bool ReplacementFile::Refuses(const std::string& name) {
  struct stat status {};
  if (lstat(name.c_str(), &status) != 0) return false;  // nothing there, or the writer says
  if (S_ISDIR(status.st_mode)) {
    ReportFailure(name, "a directory has this name: not written");
    return true;
  }
  if (IsSpecialFile(status.st_mode)) {
    ReportFailure(name, "a named pipe, socket or device has this name: not written");
    return true;
  }
  if (S_ISREG(status.st_mode)) {
    // Renaming would replace even a file that this user may not write: it stays.
    if (access(name.c_str(), W_OK) != 0) {
      ReportFailure(name, std::string("cannot replace it: ") + std::strerror(errno));
      return true;
    }
    existingMode_ = status.st_mode & 07777;
  }
  return false;
}

bool ReplacementFile::CreateTemporaryFile(const std::string& name) {
  for (int attempt = 0; attempt < CreationAttempts; ++attempt) {
    const std::string path = TemporaryName(name);
    const BlockedInterruptions blocked;  // created and recorded at once
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    SetPendingTemporaryFile(path, name);
    if (existingMode_ != 0) fchmod(file, existingMode_);  // the replaced file's permissions
    close(file);
    writePath_ = path;
    temporary_ = true;
    return true;
  }
  return false;
}

bool ReplacementFile::PutInPlace() {
  if (!temporary_) return true;
  const BlockedInterruptions blocked;  // renamed and forgotten at once
  if (rename(writePath_.c_str(), name_.c_str()) != 0) {
    ReportFailure(name_, std::string("cannot put the new file in place: ") + std::strerror(errno));
    RemoveTemporaryFile();
    return false;
  }
  ClearPendingTemporaryFile();
  temporary_ = false;
  return true;
}

void ReplacementFile::RemoveTemporaryFile() {
  const BlockedInterruptions blocked;
  unlink(writePath_.c_str());
  ClearPendingTemporaryFile();
  temporary_ = false;
}
