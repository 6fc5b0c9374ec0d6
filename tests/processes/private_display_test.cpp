// Private display: a display counts only when a connection to it answers in time, has
// GLX and, for our own Xvfb, reaches that very server; a server that ends is noticed.
// Needs Xvfb (not a display): skipped without it.
#include "processes/private_display.h"

#include "processes/child_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace outline_extrude::processes {

namespace {

// A listening socket where Xlib looks first for display :N (the abstract name
// "/tmp/.X11-unix/XN"), which accepts connections and never answers, as a stalled
// server or ssh forward does. Picks a number no server uses.
class SilentServer {
 public:
  SilentServer() {
    for (int number = 4100; number < 4200 && fd_ < 0; ++number) {
      struct stat status {};
      if (stat(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), &status) == 0) continue;
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
      std::memcpy(address.sun_path + 1, name.data(), name.size());  // abstract: a NUL first
      const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd, 8) == 0) {
        fd_ = fd;
        name_ = ":" + std::to_string(number);
      } else {
        close(fd);
      }
    }
  }
  ~SilentServer() {
    if (fd_ >= 0) close(fd_);
  }
  const std::string& Name() const { return name_; }

 private:
  int fd_ = -1;
  std::string name_;
};

// A DISPLAY that accepted a connection and never answered held the batch forever,
// with its stop signals blocked.
TEST(ProbeDisplay, F4DisplayThatNeverAnswersIsGivenUp) {
  const SilentServer silent;
  ASSERT_FALSE(silent.Name().empty());
  EXPECT_EQ(ProbeDisplay(silent.Name(), 0, nullptr), DisplayState::NoAnswer);
}

TEST(ProbeDisplay, F4StopSignalEndsTheWait) {
  const SilentServer silent;
  ASSERT_FALSE(silent.Name().empty());
  StopSignals signals({SIGTERM});
  ASSERT_TRUE(signals.IsReady());
  raise(SIGTERM);
  EXPECT_EQ(ProbeDisplay(silent.Name(), 0, &signals), DisplayState::Stopped);
  EXPECT_EQ(signals.Restore(), SIGTERM);
}

class PrivateDisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = FindProgram("Xvfb", "");
    if (xvfb_.empty()) GTEST_SKIP() << "no Xvfb on PATH";
  }
  std::string xvfb_;
};

// Two instances could share one Xvfb, and a stale socket passed for a server: the
// number Xvfb names counts only once a connection there reaches that very server.
TEST_F(PrivateDisplayTest, F7ConnectionReachesOurOwnServer) {
  PrivateDisplay display;
  std::string error;
  ASSERT_TRUE(display.Start(xvfb_, error)) << error;
  const std::string name = display.Name();
  EXPECT_EQ(ProbeDisplay(name, 0, nullptr), DisplayState::Usable);
  EXPECT_EQ(ProbeDisplay(name, getpid(), nullptr), DisplayState::OtherServer);
  EXPECT_FALSE(display.HasEnded());
  display.Stop();
  EXPECT_EQ(ProbeDisplay(name, 0, nullptr), DisplayState::CannotOpen);
}

// The process serving display `name` (":N"), as its socket tells.
pid_t ServerOf(const std::string& name) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + name.substr(1);
  std::memcpy(address.sun_path, path.data(), path.size());
  ucred peer{};
  socklen_t size = sizeof peer;
  const bool known = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
  close(fd);
  return known ? peer.pid : -1;
}

// A private Xvfb that died mid-batch failed every later table at its first picture.
TEST_F(PrivateDisplayTest, F23ServerThatEndsIsNoticed) {
  PrivateDisplay display;
  std::string error;
  ASSERT_TRUE(display.Start(xvfb_, error)) << error;
  EXPECT_FALSE(display.HasEnded());
  const pid_t server = ServerOf(display.Name());
  ASSERT_GT(server, 0);
  ASSERT_EQ(kill(server, SIGKILL), 0);
  bool ended = false;
  for (int waited = 0; waited < 5000 && !ended; waited += 10) {
    ended = display.HasEnded();
    usleep(10 * 1000);
  }
  EXPECT_TRUE(ended);
  EXPECT_FALSE(display.Name().empty());  // for the message
}

}  // namespace

}  // namespace outline_extrude::processes
