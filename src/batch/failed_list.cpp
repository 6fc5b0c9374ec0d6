#include "batch/failed_list.h"

#include "names/output_names.h"

#include "batch/path_parts.h"
#include "batch/report_lines.h"
#include "batch/table_discovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace outline_extrude::batch {

namespace {

constexpr std::size_t MkstempSuffixLength = 7;  // ".XXXXXX"

// Where the list goes: a symbolic link is followed, so that it keeps pointing at the
// list. Empty, with errno set, for a link that leads nowhere.
std::string ListTarget(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISFIFO(mode)) return "a named pipe, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "a device, not a regular file";
}

bool IsSameFile(const struct stat& file, const std::string& path) {
  struct stat other {};
  return stat(path.c_str(), &other) == 0 && other.st_dev == file.st_dev &&
         other.st_ino == file.st_ino;
}

// Why the existing file `target` cannot take the list; empty when it can. A regular
// file opened for writing, without truncating, is left as it was.
std::string ExistingFileProblem(const std::string& target, const struct stat& status,
                                const std::vector<std::string>& namedPaths) {
  if (!S_ISREG(status.st_mode)) return KindOfFile(status.st_mode);
  for (const std::string& path : namedPaths) {
    if (IsSameFile(status, path)) return "that is the file " + path + " of the batch";
  }
  const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return ErrorText(errno);
  close(fd);
  return "";
}

// The temporary file the list is written through: FOLDER/.NAME.XXXXXX, NAME cut so that
// the file name fits; created (mkostemp) and open, or -1 with errno set.
int CreateTemporaryList(const std::string& target, std::string& temporary) {
  const std::string name = FileNameOf(target);
  temporary =
      FolderOf(target) + "/." + name.substr(0, FileNameLimit - 1 - MkstempSuffixLength) + ".XXXXXX";
  return mkostemp(temporary.data(), O_CLOEXEC);
}

// Why no list can be created beside `target`; empty when a temporary file could be
// made there (and was removed at once). A folder that only looks writable (a read-only
// mount, /sys) fails here.
std::string FolderProblem(const std::string& target) {
  std::string temporary;
  const int fd = CreateTemporaryList(target, temporary);
  if (fd < 0) return "cannot write in the folder " + FolderOf(target) + ": " + ErrorText(errno);
  close(fd);
  unlink(temporary.c_str());
  return "";
}

// The table of `tables` that writes `target` (an output, or an output's temporary file);
// "" when none does. Only a name holding "_3D" can be one.
std::string TableWriting(const std::string& target, const std::vector<std::string>& tables) {
  const std::string name = FileNameOf(target);
  if (name.find("_3D") == std::string::npos) return "";
  const std::string folder = FolderOf(TableIdentity(target));
  for (const std::string& table : tables) {
    if (!HasTableName(table) || FolderOf(TableIdentity(table)) != folder) continue;
    for (const std::string& output : OutputNames(FileNameOf(table))) {
      if (name == output || IsTemporaryNameOf(name, output)) return table;
    }
  }
  return "";
}

// How the list writes `name`: a relative name starting with '-' gets "./" before it.
std::string ListedName(const std::string& name) {
  return !name.empty() && name[0] == '-' ? "./" + name : name;
}

// The mode a new file gets here: the existing list's, else 0666 less the umask.
mode_t ListMode(const struct stat* existing) {
  if (existing) return existing->st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Root rewriting a user's list gives it back to the user. Anyone else may fail to,
// harmlessly: the list is then theirs, as any file they write.
void KeepOwner(int fd, const struct stat& existing) {
  if (fchown(fd, existing.st_uid, existing.st_gid) != 0) return;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t count = write(fd, text.data(), text.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace

std::string FailedListOption(const FailedList& list) {
  return list.nulSeparated ? "--failed0" : "--failed";
}

std::string FailedListProblem(const FailedList& list, const std::vector<std::string>& tables,
                              const std::vector<std::string>& paths) {
  const std::string target = ListTarget(list.path);
  if (target.empty()) return ErrorText(errno);
  if (HasTableName(list.path) || HasTableName(target)) {
    return "a name ending in .csv is a table's, not a list's";
  }
  std::vector<std::string> namedPaths = paths;
  namedPaths.insert(namedPaths.end(), tables.begin(), tables.end());
  const std::string identity = TableIdentity(target);
  for (const std::string& path : namedPaths) {
    if (TableIdentity(path) == identity) return "that is the path " + path + " of the batch";
  }
  // "--failed a_3D.stl" replaced an output with the list.
  const std::string writer = TableWriting(target, tables);
  if (!writer.empty()) return "that is a file the table " + writer + " of the batch writes";
  struct stat status {};
  if (stat(target.c_str(), &status) == 0) {
    const std::string problem = ExistingFileProblem(target, status, namedPaths);
    if (!problem.empty()) return problem;
  } else if (errno != ENOENT) {
    return ErrorText(errno);
  }
  return FolderProblem(target);
}

bool FitsFailedList(const FailedList& list, const std::string& name) {
  return list.nulSeparated || name.find('\n') == std::string::npos;
}

bool WriteFailedList(const FailedList& list, const std::vector<std::string>& names,
                     std::string& error) {
  const std::string target = ListTarget(list.path);
  if (target.empty()) {
    error = ErrorText(errno);
    return false;
  }
  struct stat existing {};
  const bool exists = stat(target.c_str(), &existing) == 0;
  std::string temporary;
  const int fd = CreateTemporaryList(target, temporary);
  if (fd < 0) {
    error = ErrorText(errno);
    return false;
  }
  std::string text;
  for (const std::string& failed : names) {
    if (FitsFailedList(list, failed))
      text += ListedName(failed) + (list.nulSeparated ? '\0' : '\n');
  }
  if (exists) KeepOwner(fd, existing);
  const bool written = fchmod(fd, ListMode(exists ? &existing : nullptr)) == 0 &&
                       WriteAll(fd, text) && fsync(fd) == 0;
  const int writeError = errno;
  if (close(fd) != 0 || !written || rename(temporary.c_str(), target.c_str()) != 0) {
    error = ErrorText(written ? errno : writeError);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace outline_extrude::batch
