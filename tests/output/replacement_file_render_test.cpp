// Safe outputs while rendering: an X server without OpenGL, one that goes away in the
// middle of a run, and a picture the user may not overwrite each end in the exit code
// of the picture's stage, with a one-line message and no cut or temporary file; a signal
// ignored when the run starts leaves it whole. Each case starts a private Xvfb of its own.
#include "app/driver.h"
#include "support/run_program.h"
#include "support/scoped_process_state.h"
#include "support/scratch_directory.h"
#include "support/temporary_file_swapper.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace outline_extrude {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A private Xvfb with -noreset and the given extra arguments, stopped on destruction.
class PrivateXvfb {
 public:
  explicit PrivateXvfb(const std::vector<std::string>& extraArguments) {
    int channel[2];
    if (pipe(channel) != 0) return;
    std::vector<std::string> arguments = {"Xvfb",     "-displayfd", std::to_string(channel[1]),
                                          "-screen",  "0",          "1280x1024x24",
                                          "-noreset", "-nolisten",  "tcp"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(channel[0]);
      execvp("Xvfb", argv.data());
      _exit(127);
    }
    close(channel[1]);
    std::string number;  // "N\n" once the server is ready, maybe in more than one write
    char digit = 0;
    while (read(channel[0], &digit, 1) == 1 && digit != '\n') number += digit;
    close(channel[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~PrivateXvfb() { Stop(); }
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;

  // ":N", or empty when the server did not come up.
  const std::string& Display() const { return display_; }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

const char* const SquareTable =
    "x,y,z,z2,group,r1,g1,b1,r2,g2,b2\n"
    "0,0,0,1,1,255,0,0,0,0,255\n"
    "0,1,0,1,1,255,0,0,0,0,255\n"
    "1,1,0,1,1,255,0,0,0,0,255\n"
    "1,0,0,1,1,255,0,0,0,0,255\n";

// Starts the converter on a square table, t.csv in `directory`, on `display`.
class ConversionOn : public RunningProgram {
 public:
  ConversionOn(const fs::path& directory, const std::string& display,
               std::optional<uid_t> userId = std::nullopt)
      : RunningProgram(OUTLINE_EXTRUDE_EXECUTABLE, {"t.csv"}, Prepare(directory, display, userId)) {
  }

 private:
  static ProgramRun Prepare(const fs::path& directory, const std::string& display,
                            std::optional<uid_t> userId) {
    std::ofstream(directory / "t.csv") << SquareTable;
    ProgramRun run;
    run.directory = directory;
    run.display = display;
    run.userId = userId;
    return run;
  }
};

std::size_t PicturesIn(const ScratchDirectory& directory) {
  return directory.RegularFiles("t_3D-").size();
}

// A display without GLX fails the first picture (stage 9) with a message; the library
// would abort the process.
TEST(SafeOutputRender, DisplayWithoutOpenGlFailsTheFirstPicture) {
  const PrivateXvfb server({"-extension", "GLX"});
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  const ScratchDirectory directory("safe_output_render_");
  const ProgramResult result = ConversionOn(directory.Path(), server.Display()).Wait();
  EXPECT_EQ(result.exitStatus, ExitStatusFor(-109));
  EXPECT_NE(result.standardError.find("t_3D-30x-30y-30z.jpg: the X display has no OpenGL"),
            std::string::npos)
      << result.standardError;
  EXPECT_EQ(directory.RegularFiles("t_3D").size(), 4u);  // the mesh files
  EXPECT_TRUE(HiddenEntries(directory.Path()).empty());
}

// The X server goes away after a few pictures: the picture in progress fails its stage
// (9 or 10, never Xlib's status 1), nothing cut or temporary is left, and the pictures
// written before it stay.
TEST(SafeOutputRender, DisplayLostMidRunFailsThePictureInProgress) {
  PrivateXvfb server({});
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  const ScratchDirectory directory("safe_output_render_");
  ConversionOn program(directory.Path(), server.Display());
  for (int wait = 0; wait < 6000 && PicturesIn(directory) < 3; ++wait) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_GE(PicturesIn(directory), 3u) << "the run drew no pictures";
  server.Stop();
  const ProgramResult result = program.Wait();

  EXPECT_TRUE(result.exitStatus == ExitStatusFor(-109) || result.exitStatus == ExitStatusFor(-110))
      << "status " << result.exitStatus << ", signal " << result.signal;
  EXPECT_NE(result.standardError.find("outline-extrude: "), std::string::npos);
  EXPECT_LT(PicturesIn(directory), 54u);
  EXPECT_TRUE(HiddenEntries(directory.Path()).empty());
}

// A picture the user may not overwrite (read-only, run as nobody) fails its stage and
// keeps every byte, instead of being deleted by the image writer as a "full disk".
TEST(SafeOutputRender, ReadOnlyPictureFailsItsStageAndStaysAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  const PrivateXvfb server({});
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  const ScratchDirectory directory("safe_output_render_");
  const fs::path png = directory.Path() / "t_3D-30x-30y-30z.png";
  std::ofstream(png) << "an earlier picture";
  fs::permissions(png, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_EQ(chown(directory.Path().c_str(), NobodyId, NobodyId), 0);

  ConversionOn program(directory.Path(), server.Display(), NobodyId);
  const ProgramResult result = program.Wait();
  if (!result.started) GTEST_SKIP() << "nobody cannot run " << OUTLINE_EXTRUDE_EXECUTABLE;
  EXPECT_EQ(result.exitStatus, ExitStatusFor(-110));
  EXPECT_NE(result.standardError.find("t_3D-30x-30y-30z.png: cannot replace it"), std::string::npos)
      << result.standardError;
  std::ifstream earlier(png);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "an earlier picture");
  EXPECT_TRUE(fs::is_regular_file(directory.Path() / "t_3D-30x-30y-30z.jpg"));
  EXPECT_TRUE(HiddenEntries(directory.Path()).empty());
}

// The owner of a folder that root converted swapped the temporary file of a picture, made
// before the render, for a link to root's private file; the image writer opened the
// temporary name after the render, and root's file became a JPEG, with status 0. Now the
// writer reaches the temporary file through its descriptor: the first picture fails with a
// message, root's file keeps its bytes and no output is a link.
TEST(SafeOutputRender, PictureTemporaryFileSwappedForALinkNeverWritesItsTarget) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the swapper as another user";
  const PrivateXvfb server({});
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  const ScratchDirectory directory("safe_output_render_");
  const ScratchDirectory rootsOwn("safe_output_render_root_");  // mode 700
  const fs::path victim = rootsOwn.Path() / "secret";
  std::ofstream(victim) << "root's secret\n";
  ASSERT_EQ(chown(directory.Path().c_str(), NobodyId, NobodyId), 0);
  TemporaryFileSwapper swapper(directory.Path(), NobodyId, ".jpg", victim);
  ConversionOn program(directory.Path(), server.Display());
  const ProgramResult result = program.Wait();
  const int swaps = swapper.Stop();

  EXPECT_GT(swaps, 0) << "the swapper never caught a temporary file";
  std::ifstream secret(victim);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(secret), {}) == "root's secret\n")
      << "root's file was written through the link";
  for (const auto& entry : fs::directory_iterator(directory.Path())) {
    EXPECT_FALSE(entry.is_symlink() && entry.path().filename().string()[0] != '.')
        << entry.path() << " is a link";
  }
  EXPECT_EQ(result.exitStatus, ExitStatusFor(-109)) << result.standardError;
  EXPECT_NE(result.standardError.find("t_3D-30x-30y-30z.jpg: its temporary file was moved or "
                                      "replaced while it was written"),
            std::string::npos)
      << result.standardError;
}

// A run started with a signal ignored (nohup ignores SIGHUP; a background job of a
// non-interactive shell starts with SIGINT ignored) once installed its own handler all the
// same, and that signal ended it after a few pictures. Sent mid-run, both now change
// nothing: all 58 outputs, status 0. One run for both signals, since a run costs 54 renders.
TEST(SafeOutputRender, SignalsIgnoredAtStartStayIgnored) {
  const PrivateXvfb server({});
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  const ScratchDirectory directory("safe_output_render_");
  std::optional<ConversionOn> program;
  {
    const ScopedIgnoredSignal noHangUp(SIGHUP);
    const ScopedIgnoredSignal noInterrupt(SIGINT);
    program.emplace(directory.Path(), server.Display());
  }
  for (int wait = 0; wait < 6000 && PicturesIn(directory) < 3; ++wait) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_GE(PicturesIn(directory), 3u) << "the run drew no pictures";
  kill(program->Pid(), SIGHUP);
  kill(program->Pid(), SIGINT);
  const ProgramResult result = program->Wait();

  EXPECT_EQ(result.signal, 0) << strsignal(result.signal);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(directory.RegularFiles("t_3D").size(), 58u);
  EXPECT_TRUE(HiddenEntries(directory.Path()).empty());
}

}  // namespace

}  // namespace outline_extrude
