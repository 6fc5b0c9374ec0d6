// Child processes: where a program is found (a path, beside the batch, PATH), and
// what a child gets: its own process group, the output file, an empty signal mask,
// the signals ignored by the batch still ignored; why one cannot be started; a capture
// file even without a temporary folder.
#include "processes/child_process.h"

#include "support/scoped_process_state.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace outline_extrude::processes {

namespace fs = std::filesystem;

namespace {

void WriteProgram(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all);
}

// Runs `body` as a child and returns its wait status and output.
std::pair<int, std::string> RunChild(const ScratchDirectory& scratch, const std::string& body) {
  const std::string program = scratch.File("child");
  WriteProgram(program, body);
  const int output = OpenCaptureFile();
  EXPECT_GE(output, 0);
  const pid_t pid = StartChild(program, {"one", "two words"}, output);
  EXPECT_GT(pid, 0);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  const std::string text = ReadCaptureFile(output);
  close(output);
  return {status, text};
}

// The fields of /proc/self/status a child reported, as "Name:" -> value.
std::map<std::string, std::string> StatusFields(const std::string& text) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(text);
  std::string name, value;
  while (lines >> name >> value) fields[name] = value;
  return fields;
}

TEST(StartChild, ArgumentsAndBothOutputsReachTheFile) {
  ScratchDirectory scratch("child_process_");
  const auto [status, text] = RunChild(scratch, "echo \"$1|$2\"; echo error >&2; exit 3");
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(text, "one|two words\nerror\n");
}

TEST(StartChild, OwnProcessGroupAndNoBlockedSignal) {
  ScratchDirectory scratch("child_process_");
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigprocmask(SIG_BLOCK, &blocked, &previous);  // as the batch has it
  // The program itself reports, as it starts: a shell would block signals of its own
  // while it waits for a command.
  const auto [status, text] =
      RunChild(scratch, "exec grep -E '^(Pid|NSpgid|SigBlk):' /proc/self/status");
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  std::map<std::string, std::string> fields = StatusFields(text);
  EXPECT_EQ(fields["NSpgid:"], fields["Pid:"]) << text;
  EXPECT_EQ(fields["SigBlk:"], "0000000000000000") << text;
}

// nohup outline-extrude-batch: every converter was given SIGHUP's default action back,
// so a hangup ended the runs nohup was meant to protect.
TEST(StartChild, IgnoredSignalStaysIgnored) {
  ScratchDirectory scratch("child_process_");
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &previous);
  const auto [status, text] = RunChild(scratch, "exec grep -E '^SigIgn:' /proc/self/status");
  sigaction(SIGHUP, &previous, nullptr);
  const unsigned long ignored = std::stoul(StatusFields(text)["SigIgn:"], nullptr, 16);
  EXPECT_TRUE(ignored & (1ul << (SIGHUP - 1))) << text;
  EXPECT_FALSE(ignored & (1ul << (SIGTERM - 1))) << text;
}

// A converter that could not be started read "failed with exit status 127" and blamed
// the table: the reason now comes back from StartChild.
TEST(StartChild, F14ProgramThatCannotRunTellsWhy) {
  ScratchDirectory scratch("child_process_");
  std::ofstream(scratch.File("plain")) << "not executable\n";
  std::ofstream(scratch.File("garbage")) << "neither a script nor a program\n";
  fs::permissions(scratch.File("garbage"), fs::perms::owner_all);
  const struct {
    const char* name;
    std::string program;
    int error;
  } cases[] = {
      {"Missing", "/nonexistent/program", ENOENT},
      {"NotExecutable", scratch.File("plain"), EACCES},
      {"NoExecutableFormat", scratch.File("garbage"), ENOEXEC},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    if (entry.error == EACCES && geteuid() == 0) continue;  // root may run anything
    const int output = OpenCaptureFile();
    errno = 0;
    EXPECT_EQ(StartChild(entry.program, {}, output), -1);
    EXPECT_EQ(errno, entry.error);
    close(output);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // the failed child was waited for
  }
}

TEST(StartChild, F14NoDescriptorLeftTellsWhy) {
  const pid_t tester = fork();
  if (tester == 0) {
    // Only the standard descriptors and the capture file fit: no pipe can be made.
    const int output = OpenCaptureFile();
    const rlimit limit{static_cast<rlim_t>(output + 1), static_cast<rlim_t>(output + 1)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
    _exit(StartChild("/bin/true", {}, output) == -1 && errno == EMFILE ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(tester, &status, 0), tester);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// With $TMPDIR unusable, a converter's output went raw to the terminal.
TEST(OpenCaptureFile, F16UnusableTemporaryFolderStillCaptures) {
  const ScopedEnvironmentVariable temporaryFolder("TMPDIR", "/nonexistent/folder");
  const int output = OpenCaptureFile();
  ASSERT_GE(output, 0);
  ASSERT_EQ(write(output, "message\n", 8), 8);
  EXPECT_EQ(ReadCaptureFile(output), "message\n");
  close(output);
}

TEST(ReadCaptureFile, StopsAtTheLimit) {
  const int output = OpenCaptureFile();
  ASSERT_GE(output, 0);
  const std::string text(10000, 'x');
  ASSERT_EQ(write(output, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  EXPECT_EQ(ReadCaptureFile(output).size(), text.size());
  EXPECT_EQ(ReadCaptureFile(output, 100), std::string(100, 'x'));
  close(output);
}

class FindProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Beside());
    fs::create_directories(OnPath());
    WriteProgram(OnPath() + "/tool", "true");
    WriteProgram(OnPath() + "/other", "true");
    std::ofstream(OnPath() + "/plain") << "not executable\n";
    fs::create_directories(OnPath() + "/folder");
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    setenv("PATH", ("/nonexistent:" + OnPath()).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

  std::string Beside() const { return scratch_.File("beside"); }
  std::string OnPath() const { return scratch_.File("bin"); }

  ScratchDirectory scratch_{"find_program_"};
  std::string savedPath_;
};

TEST_F(FindProgramTest, BesideFirstThenPath) {
  EXPECT_EQ(FindProgram("tool", Beside()), OnPath() + "/tool");
  WriteProgram(Beside() + "/tool", "true");
  EXPECT_EQ(FindProgram("tool", Beside()), Beside() + "/tool");
  EXPECT_EQ(FindProgram("tool", ""), OnPath() + "/tool");
}

TEST_F(FindProgramTest, OnlyExecutableFilesCount) {
  EXPECT_EQ(FindProgram("plain", Beside()), "");
  EXPECT_EQ(FindProgram("folder", Beside()), "");
  EXPECT_EQ(FindProgram("missing", Beside()), "");
  EXPECT_EQ(FindProgram("", Beside()), "");
}

TEST_F(FindProgramTest, PathWithASlashIsTakenAsItIs) {
  EXPECT_EQ(FindProgram(OnPath() + "/other", Beside()), OnPath() + "/other");
  EXPECT_EQ(FindProgram(OnPath() + "/plain", Beside()), "");
  EXPECT_EQ(FindProgram("./tool", Beside()), "");  // not in the working folder
}

}  // namespace

}  // namespace outline_extrude::processes
