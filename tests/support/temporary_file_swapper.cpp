/*
 * Forks a child that, as the given user, keeps scanning a folder and replaces matching hidden
 * files with symbolic links to a target. Each swap sends one byte through a pipe, and Stop kills
 * the child and adds up the bytes.
 */
#include "support/temporary_file_swapper.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace outline_extrude {

namespace {

// For ".a.tmp" and ".tmp" the comparison starts at offset 2 and matches; a name no longer than the
// extension is rejected before the subtraction.
bool IsSwapped(const char* name, const std::string& extension) {
  const std::size_t length = std::strlen(name);
  return name[0] == '.' && length > extension.size() &&
         std::strcmp(name + length - extension.size(), extension.c_str()) == 0;
}

// In the child: swaps until the deadline, reporting each swap by a byte on `countFd`.
[[noreturn]] void Swap(const std::filesystem::path& folder, const std::string& extension,
                       const std::filesystem::path& target, std::chrono::seconds deadline,
                       int countFd) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    // Reopened on each pass, so that files created since the last scan are seen.
    DIR* entries = opendir(folder.c_str());
    if (!entries) _exit(1);
    while (const dirent* entry = readdir(entries)) {
      // Links already put in place are not DT_REG, so they are not swapped again.
      if (entry->d_type != DT_REG || !IsSwapped(entry->d_name, extension)) continue;
      // Both calls work relative to the open directory, and a swap counts when both succeed;
      // between them the name does not exist.
      if (unlinkat(dirfd(entries), entry->d_name, 0) == 0 &&
          symlinkat(target.c_str(), dirfd(entries), entry->d_name) == 0) {
        const ssize_t ignored = write(countFd, "s", 1);
        (void)ignored;
      }
    }
    closedir(entries);
  }
  _exit(0);
}

}  // namespace

TemporaryFileSwapper::TemporaryFileSwapper(const std::filesystem::path& folder, uid_t user,
                                           const std::string& extension,
                                           const std::filesystem::path& target,
                                           std::chrono::seconds deadline) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(channel[0]);
    fcntl(channel[1], F_SETFL, O_NONBLOCK);  // a full pipe drops counts, never stops swaps
    // Groups go first, while the child may still change them.
    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(1);
    // Swap never returns, so the child cannot run on into the parent's code below.
    Swap(folder, extension, target, deadline, channel[1]);
  }
  // Otherwise the read loop in Stop would never see end of file.
  close(channel[1]);
  countPipe_ = channel[0];
}

TemporaryFileSwapper::~TemporaryFileSwapper() { Stop(); }

int TemporaryFileSwapper::Stop() {
  // A failed fork or an earlier Stop gives -1, which also lets the destructor call Stop again.
  if (pid_ <= 0) return -1;
  // Reaped before the pipe is read: with no writer left, the loop takes the buffered bytes and
  // ends.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  int swaps = 0;
  char bytes[256];
  for (ssize_t got; (got = read(countPipe_, bytes, sizeof bytes)) > 0;) {
    swaps += static_cast<int>(got);
  }
  close(countPipe_);
  countPipe_ = -1;
  return swaps;
}

}  // namespace outline_extrude
