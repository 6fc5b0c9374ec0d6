#include "processes/private_display.h"

#include "processes/child_process.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace outline_extrude::processes {

namespace {

constexpr int StartTimeoutMilliseconds = 10000;
constexpr int StopTimeoutMilliseconds = 5000;

// The first line Xvfb writes on `fd`: its display number. Empty when the pipe closes,
// nothing comes in time or a stop signal comes first (`stop`, when given).
std::string ReadDisplayNumber(int fd, const StopSignals* stop) {
  std::string number;
  for (int waited = 0; waited < StartTimeoutMilliseconds;) {
    if (stop && stop->IsStopPending()) return "";
    pollfd ready{fd, POLLIN, 0};
    const int count = poll(&ready, 1, 100);
    if (count == 0) {
      waited += 100;
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    char c;
    if (count < 0 || read(fd, &c, 1) != 1) return "";
    if (c == '\n') return number;
    number += c;
  }
  return "";
}

// Waits up to `milliseconds` for `pid` to end; true when it did.
bool WaitForExit(pid_t pid, int milliseconds) {
  for (int waited = 0; waited <= milliseconds; waited += 10) {
    int status;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

}  // namespace

DisplayState CheckDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return DisplayState::Unset;
  Display* display = XOpenDisplay(name);
  if (!display) return DisplayState::CannotOpen;
  int opcode = 0, firstEvent = 0, firstError = 0;
  const bool hasGlx = XQueryExtension(display, "GLX", &opcode, &firstEvent, &firstError);
  XCloseDisplay(display);
  return hasGlx ? DisplayState::Usable : DisplayState::NoOpenGL;
}

bool PrivateDisplay::Start(const std::string& xvfb, std::string& error, const StopSignals* stop) {
  int numberPipe[2];
  if (pipe2(numberPipe, O_CLOEXEC) != 0) {
    error = "cannot make a pipe for Xvfb";
    return false;
  }
  const int nullFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_ = StartChild(xvfb,
                    {"-displayfd", std::to_string(numberPipe[1]), "-screen", "0", "1280x1024x24",
                     "-noreset", "-nolisten", "tcp"},
                    nullFd < 0 ? STDERR_FILENO : nullFd, numberPipe[1]);
  if (nullFd >= 0) close(nullFd);
  close(numberPipe[1]);
  const std::string number = pid_ > 0 ? ReadDisplayNumber(numberPipe[0], stop) : "";
  close(numberPipe[0]);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    Stop();
    const bool stopped = stop && stop->IsStopPending();
    error = "Xvfb (" + xvfb + ") " + (stopped ? "was stopped while it started" : "did not start");
    return false;
  }
  name_ = ":" + number;
  return true;
}

void PrivateDisplay::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!WaitForExit(pid_, StopTimeoutMilliseconds)) {
    kill(pid_, SIGKILL);
    WaitForExit(pid_, StopTimeoutMilliseconds);
  }
  pid_ = -1;
  name_.clear();
}

std::string PrivateDisplayNote(DisplayState state) {
  const char* name = std::getenv("DISPLAY");
  if (state == DisplayState::CannotOpen) {
    return std::string("cannot open the display ") + name + "; starting a private Xvfb";
  }
  if (state == DisplayState::NoOpenGL) {
    return std::string("the display ") + name + " has no OpenGL (GLX); starting a private Xvfb";
  }
  return "";
}

bool StartPrivateDisplay(PrivateDisplay& display, std::string& error, const StopSignals* stop) {
  const std::string xvfb = FindProgram("Xvfb", "");
  error = "no display and no Xvfb on PATH (package xvfb)";
  if (xvfb.empty() || !display.Start(xvfb, error, stop)) return false;
  setenv("DISPLAY", display.Name().c_str(), 1);
  return true;
}

}  // namespace outline_extrude::processes
