#include "batch/leftover_files.h"

#include "names/output_names.h"

#include "batch/path_parts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace outline_extrude::batch {

namespace {

bool IsAtOrAfter(const timespec& time, const timespec& since) {
  return time.tv_sec > since.tv_sec ||
         (time.tv_sec == since.tv_sec && time.tv_nsec >= since.tv_nsec);
}

// True when the entry `name` of the folder `folderFd` is one of the converter's
// temporary files, of this user and new enough to be that converter's.
bool IsLeftover(int folderFd, const char* name, const std::vector<std::string>& outputFiles,
                const timespec& since) {
  const std::string_view fileName(name);
  if (fileName.empty() || fileName[0] != '.') return false;
  const bool matches =
      std::any_of(outputFiles.begin(), outputFiles.end(),
                  [&](const std::string& output) { return IsTemporaryNameOf(fileName, output); });
  struct stat status {};
  return matches && fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
         IsAtOrAfter(status.st_mtim, since);
}

}  // namespace

timespec FileClockNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

int RemoveTemporaryFiles(const std::string& tablePath, const timespec& since) {
  if (!HasTableName(tablePath)) return 0;
  std::vector<std::string> outputFiles;
  for (const std::string& output : OutputNames(tablePath))
    outputFiles.push_back(FileNameOf(output));
  DIR* folder = opendir(FolderOf(tablePath).c_str());
  if (!folder) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(folder)) {
    if (IsLeftover(dirfd(folder), entry->d_name, outputFiles, since) &&
        unlinkat(dirfd(folder), entry->d_name, 0) == 0) {
      ++removed;
    }
  }
  closedir(folder);
  return removed;
}

}  // namespace outline_extrude::batch
