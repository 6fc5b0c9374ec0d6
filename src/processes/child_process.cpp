#include "processes/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace outline_extrude::processes {

namespace {

constexpr int ExecFailedStatus = 127;

// In the child: tells the parent through `errorFd` why the program cannot run, then ends.
[[noreturn]] void FailChild(int errorFd) {
  const int error = errno;
  const ssize_t written = write(errorFd, &error, sizeof error);
  (void)written;  // the parent then sees the pipe close without a reason: it reports EIO
  _exit(ExecFailedStatus);
}

// Runs in the child between fork and exec: only async-signal-safe calls. `errorFd`, the
// write end of a close-on-exec pipe, closes unread when the exec succeeds.
[[noreturn]] void BecomeChild(const char* program, char* const argv[], int nullFd, int outputFd,
                              int inheritedFd, int errorFd, pid_t parent) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(ExecFailedStatus);  // the batch died before prctl
  // Kept clear of the standard descriptors, which the dup2 calls below replace.
  const int reasonFd = errorFd > STDERR_FILENO ? errorFd : fcntl(errorFd, F_DUPFD_CLOEXEC, 3);
  // Dispositions stay as the batch got them: a signal ignored then (nohup's SIGHUP)
  // stays ignored; exec gives every other one its default action.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (dup2(nullFd, STDIN_FILENO) < 0 || dup2(outputFd, STDOUT_FILENO) < 0 ||
      dup2(outputFd, STDERR_FILENO) < 0) {
    FailChild(reasonFd);
  }
  if (inheritedFd >= 0) fcntl(inheritedFd, F_SETFD, 0);  // keep it across exec
  execv(program, argv);
  FailChild(reasonFd);
}

// Waits until the child has run its program (the pipe closes unread) or says why it
// cannot (an errno value); 0 when it runs.
int ReasonChildFailed(int readFd) {
  int error = 0;
  for (;;) {
    const ssize_t count = read(readFd, &error, sizeof error);
    if (count < 0 && errno == EINTR) continue;
    if (count == 0) return 0;
    return count == static_cast<ssize_t>(sizeof error) ? error : EIO;
  }
}

bool IsExecutableFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

}  // namespace

pid_t StartChild(const std::string& program, const std::vector<std::string>& arguments,
                 int outputFd, int inheritedFd) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (nullFd < 0) return -1;
  int reasonPipe[2];
  if (pipe2(reasonPipe, O_CLOEXEC) != 0) {
    const int error = errno;
    close(nullFd);
    errno = error;
    return -1;
  }
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    BecomeChild(program.c_str(), argv.data(), nullFd, outputFd, inheritedFd, reasonPipe[1], parent);
  }
  const int forkError = errno;
  close(nullFd);
  close(reasonPipe[1]);
  const int error = child < 0 ? forkError : ReasonChildFailed(reasonPipe[0]);
  close(reasonPipe[0]);
  if (error != 0 && child > 0) waitpid(child, nullptr, 0);
  errno = error;
  return error == 0 ? child : -1;
}

void SignalChildGroup(pid_t child, int signalNumber) {
  if (kill(-child, signalNumber) != 0) kill(child, signalNumber);
}

int OpenCaptureFile() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  const std::string folderName = error ? "/tmp" : folder.string();
  const int fd = open(folderName.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without O_TMPFILE: a named file, unlinked at once.
  std::string pattern = folderName + "/outline-extrude-batch-XXXXXX";
  const int namedFd = mkostemp(pattern.data(), O_CLOEXEC);
  if (namedFd >= 0) {
    unlink(pattern.c_str());
    return namedFd;
  }
  // No usable temporary folder: the output is held in memory instead.
  return memfd_create("outline-extrude-batch-capture", MFD_CLOEXEC);
}

std::string ReadCaptureFile(int fd, std::size_t limit) {
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  while (text.size() < limit) {
    const ssize_t count = pread(fd, buffer, sizeof buffer, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
    offset += count;
  }
  if (text.size() > limit) text.resize(limit);
  return text;
}

std::string FindProgram(const std::string& name, const std::string& besideDirectory) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : "";
  if (!besideDirectory.empty() && IsExecutableFile(besideDirectory + "/" + name)) {
    return besideDirectory + "/" + name;
  }
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return "";
}

std::string OwnDirectory() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? "" : self.parent_path().string();
}

}  // namespace outline_extrude::processes
