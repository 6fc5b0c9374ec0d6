#include "batch/leftover_files.h"

#include "names/output_names.h"

#include "batch/path_parts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace outline_extrude::batch {

namespace {

// Leading bytes of an output's stem that its temporary file names always carry.
constexpr std::size_t QuickPrefixLength = 64;

// A temporary file that may be the killed converter's.
struct Candidate {
  std::string path;
  std::string name;  // its file name, as a link in /proc/PID/fd ends
  dev_t device;
  ino_t inode;
  bool open = false;
};

bool IsAtOrAfter(const timespec& time, const timespec& since) {
  return time.tv_sec > since.tv_sec ||
         (time.tv_sec == since.tv_sec && time.tv_nsec >= since.tv_nsec);
}

// Where the converter writes an output that it overwrites in place: $TMPDIR, else /tmp.
std::string FolderElsewhere() {
  const char* folder = std::getenv("TMPDIR");
  return folder && folder[0] != '\0' ? folder : "/tmp";
}

// Adds the entries of `folder` that have the temporary form of one of `outputFiles`
// (file names that share the prefix `stem`), are regular files of this user and were
// changed at or after `since`.
void FindCandidates(const std::string& folder, const std::string& stem,
                    const std::vector<std::string>& outputFiles, const timespec& since,
                    std::vector<Candidate>& found) {
  DIR* directory = opendir(folder.c_str());
  if (!directory) return;
  while (const dirent* entry = readdir(directory)) {
    const std::string_view name(entry->d_name);
    // ".STEM...": a quick test before the exact one (which knows where a long STEM is cut).
    const std::size_t prefix = std::min(stem.size(), QuickPrefixLength);
    if (name.size() < 2 || name[0] != '.' || name.compare(1, prefix, stem.substr(0, prefix)) != 0) {
      continue;
    }
    const bool matches =
        std::any_of(outputFiles.begin(), outputFiles.end(),
                    [&](const std::string& output) { return IsTemporaryNameOf(name, output); });
    struct stat status {};
    if (matches && fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
        IsAtOrAfter(status.st_ctim, since)) {
      found.push_back({folder + "/" + entry->d_name, entry->d_name, status.st_dev, status.st_ino});
    }
  }
  closedir(directory);
}

// Marks the candidates that the descriptor link `link` (/proc/PID/fd/N) holds open.
void MarkIfOpen(const std::string& link, std::vector<Candidate>& candidates) {
  char target[PATH_MAX];
  const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return;
  const std::string name = FileNameOf(std::string(target, static_cast<std::size_t>(length)));
  for (Candidate& candidate : candidates) {
    // The name first, so that no unrelated file (a stalled network mount) is looked at.
    if (candidate.open || name != candidate.name) continue;
    struct stat status {};
    if (stat(link.c_str(), &status) == 0 && status.st_dev == candidate.device &&
        status.st_ino == candidate.inode) {
      candidate.open = true;
    }
  }
}

// Marks every candidate that a process holds open: such a file is a live run's.
void MarkOpenFiles(std::vector<Candidate>& candidates) {
  DIR* processes = opendir("/proc");
  if (!processes) {
    for (Candidate& candidate : candidates) candidate.open = true;  // cannot tell: kept
    return;
  }
  while (const dirent* process = readdir(processes)) {
    if (process->d_name[0] < '0' || process->d_name[0] > '9') continue;
    const std::string descriptors = std::string("/proc/") + process->d_name + "/fd";
    DIR* fds = opendir(descriptors.c_str());
    if (!fds) continue;  // gone, or another user's
    while (const dirent* fd = readdir(fds)) {
      if (fd->d_name[0] != '.') MarkIfOpen(descriptors + "/" + fd->d_name, candidates);
    }
    closedir(fds);
  }
  closedir(processes);
}

// True when `path` is still the file found as `candidate`.
bool IsStill(const Candidate& candidate) {
  struct stat status {};
  return lstat(candidate.path.c_str(), &status) == 0 && status.st_dev == candidate.device &&
         status.st_ino == candidate.inode;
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
  const std::string stem = FileNameOf(BaseName(tablePath));
  std::vector<Candidate> candidates;
  const std::string beside = FolderOf(tablePath);
  FindCandidates(beside, stem, outputFiles, since, candidates);
  const std::string elsewhere = FolderElsewhere();
  if (elsewhere != beside) FindCandidates(elsewhere, stem, outputFiles, since, candidates);
  if (candidates.empty()) return 0;
  MarkOpenFiles(candidates);
  int removed = 0;
  for (const Candidate& candidate : candidates) {
    if (!candidate.open && IsStill(candidate) && unlink(candidate.path.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace outline_extrude::batch
