/*
 * Finds out whether an X display can render and, when asked, brings up a virtual server that can.
 * Each connection is tried in a forked probe that reports a DisplayState through its exit status,
 * while the parent polls so that a time limit or a stop signal can end the wait. A private server
 * passes through StartChild, the number read from its pipe and the same probe; just a Usable
 * answer keeps it, and DISPLAY is set last. A positive pid_ marks a child still to be waited for.
 */
#include "processes/private_display.h"

#include "processes/child_process.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace outline_extrude::processes {

namespace {

constexpr int StartTimeoutMilliseconds = 10000;
// Stop may wait this long twice, once after SIGTERM and once after SIGKILL.
constexpr int StopTimeoutMilliseconds = 5000;
constexpr int PollMilliseconds = 10;
// A server that answers on our number but is not ours: two servers raced for it.
constexpr int StartAttempts = 3;

// The exit statuses of a probe child: ProbeStatusBase + the DisplayState it found.
constexpr int ProbeStatusBase = 100;

// Keep `milliseconds` below 1000: nanosleep refuses a nanosecond part of a full second and would
// return at once. 10 gives 10,000,000 ns.
void Pause(int milliseconds) {
  const timespec pause{0, milliseconds * 1000L * 1000L};
  nanosleep(&pause, nullptr);
}

// The first line Xvfb writes on `fd`: its display number. Empty when the pipe closes,
// nothing comes in time or a stop signal comes first (`stop`, when given).
std::string ReadDisplayNumber(int fd, const StopSignals* stop) {
  std::string number;
  for (int waited = 0; waited < StartTimeoutMilliseconds;) {
    if (stop && stop->IsStopPending()) return "";
    pollfd ready{fd, POLLIN, 0};
    const int count = poll(&ready, 1, 100);
    // Only silent slices count towards the limit, so a hundred of them make the ten seconds.
    if (count == 0) {
      waited += 100;
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    char c;
    // A closed pipe also wakes poll; read then returns 0 and a half-received number is dropped.
    if (count < 0 || read(fd, &c, 1) != 1) return "";
    if (c == '\n') return number;
    number += c;
  }
  return "";
}

// Waits up to `milliseconds` for `pid` to end; true when it did.
bool WaitForExit(pid_t pid, int milliseconds) {
  for (int waited = 0; waited <= milliseconds; waited += PollMilliseconds) {
    int status;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // ECHILD means there is no such child left to wait for, so waiting longer would be pointless.
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    Pause(PollMilliseconds);
  }
  return false;
}

// The process at the other end of the connection `fd`; -1 when it cannot be told (a TCP
// connection).
pid_t PeerProcess(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 ? peer.pid : -1;
}

// Runs in the probe child: opens `name`, asks for GLX and ends with what it found.
[[noreturn]] void ProbeInChild(const char* name, pid_t server) {
  // Without this, a probe stuck in XOpenDisplay could outlive a parent that was killed.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  Display* display = XOpenDisplay(name);
  DisplayState state = DisplayState::CannotOpen;
  // The peer is compared before GLX is asked for, so a foreign server is reported as such whatever
  // it offers; a `server` of 0 skips the comparison.
  if (display && server > 0 && PeerProcess(ConnectionNumber(display)) != server) {
    state = DisplayState::OtherServer;
  } else if (display) {
    int opcode = 0, firstEvent = 0, firstError = 0;
    const bool hasGlx = XQueryExtension(display, "GLX", &opcode, &firstEvent, &firstError);
    state = hasGlx ? DisplayState::Usable : DisplayState::NoOpenGL;
  }
  _exit(ProbeStatusBase + static_cast<int>(state));  // no XCloseDisplay: the exit closes it
}

// The base sets probe results apart from ordinary exits: 103 gives 3, NoOpenGL, while a status of
// 1, as Xlib's default handler leaves when the connection breaks, gives -99 and so CannotOpen.
DisplayState StateOfProbe(int waitStatus) {
  if (!WIFEXITED(waitStatus)) return DisplayState::CannotOpen;  // the connection crashed it
  const int found = WEXITSTATUS(waitStatus) - ProbeStatusBase;
  const bool known = found >= static_cast<int>(DisplayState::Usable) &&
                     found <= static_cast<int>(DisplayState::OtherServer);
  return known ? static_cast<DisplayState>(found) : DisplayState::CannotOpen;
}

}  // namespace

DisplayState ProbeDisplay(const std::string& name, pid_t server, const StopSignals* stop) {
  const pid_t child = fork();
  if (child == 0) ProbeInChild(name.c_str(), server);
  if (child < 0) return DisplayState::CannotOpen;
  int waitStatus = 0;
  for (int waited = 0; waited < DisplayAnswerSeconds * 1000; waited += PollMilliseconds) {
    // Looked at before the stop signals, so an answer already there wins over a stop.
    if (waitpid(child, &waitStatus, WNOHANG) == child) return StateOfProbe(waitStatus);
    if (stop && stop->IsStopPending()) break;
    Pause(PollMilliseconds);
  }
  // SIGKILL works even though the probe inherited a mask that may block the stop signals; the
  // blocking waitpid then reaps it and its late answer is ignored.
  kill(child, SIGKILL);
  waitpid(child, &waitStatus, 0);
  return stop && stop->IsStopPending() ? DisplayState::Stopped : DisplayState::NoAnswer;
}

DisplayState CheckDisplay(const StopSignals* stop) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return DisplayState::Unset;
  return ProbeDisplay(name, 0, stop);
}

// Call it with no server running, because each attempt overwrites pid_. After several attempts
// `error` holds the last one's reason.
bool PrivateDisplay::Start(const std::string& xvfb, std::string& error, const StopSignals* stop) {
  bool retry = true;
  for (int attempt = 0; attempt < StartAttempts && retry; ++attempt) {
    if (StartOnce(xvfb, error, retry, stop)) return true;
  }
  return false;
}

bool PrivateDisplay::StartOnce(const std::string& xvfb, std::string& error, bool& retry,
                               const StopSignals* stop) {
  // Cleared first, so that the early return below also ends the loop in Start.
  retry = false;
  name_.clear();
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
  // While our copy of the write end stayed open, a server that died early would never show as end
  // of file, and the read would last its full time.
  close(numberPipe[1]);
  const std::string number = pid_ > 0 ? ReadDisplayNumber(numberPipe[0], stop) : "";
  close(numberPipe[0]);
  const bool named = !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
  // The number counts once a connection to it reaches this very server, and renders.
  const DisplayState state =
      named ? ProbeDisplay(":" + number, pid_, stop) : DisplayState::CannotOpen;
  if (state == DisplayState::Usable) {
    name_ = ":" + number;
    return true;
  }
  // Ends and reaps the failed server before the next attempt; pid_ may be -1 here, and then
  // nothing happens.
  Stop();
  const bool stopped = stop && stop->IsStopPending();
  // Only a lost race for the number is worth another try; a missing GLX or a failed start would
  // likely repeat.
  retry = named && !stopped && state == DisplayState::OtherServer;
  error = "Xvfb (" + xvfb + ") ";
  if (stopped) {
    error += "was stopped while it started";
  } else if (state == DisplayState::NoOpenGL) {
    error += "offers no OpenGL (GLX)";
  } else if (named && state == DisplayState::OtherServer) {
    error += "named the display :" + number + ", which another server answers";
  } else {
    error += "did not start";
  }
  return false;
}

bool PrivateDisplay::HasEnded() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done != pid_ && !(done < 0 && errno == ECHILD)) return false;
  // Once reaped, the pid may be given to another process, so it is forgotten before Stop could
  // signal it. The name stays.
  pid_ = -1;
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

// Reads DISPLAY when called, so ask for the note before StartPrivateDisplay replaces the variable.
std::string PrivateDisplayNote(DisplayState state) {
  const char* name = std::getenv("DISPLAY");
  const std::string display = std::string("the display ") + (name ? name : "");
  switch (state) {
    case DisplayState::CannotOpen: return "cannot open " + display + "; starting a private Xvfb";
    case DisplayState::NoOpenGL: return display + " has no OpenGL (GLX); starting a private Xvfb";
    case DisplayState::NoAnswer:
      return display + " does not answer within " + std::to_string(DisplayAnswerSeconds) +
             " s; starting a private Xvfb";
    case DisplayState::OtherServer:  // only asked for of a private server
    case DisplayState::Usable:
    case DisplayState::Unset:
    case DisplayState::Stopped: return "";
  }
  return "";
}

bool StartPrivateDisplay(PrivateDisplay& display, std::string& error, const StopSignals* stop) {
  const std::string xvfb = FindProgram("Xvfb", "");
  // Set beforehand for the case of no Xvfb; a failing Start replaces it with its own reason.
  error = "no display and no Xvfb on PATH (package xvfb)";
  if (xvfb.empty() || !display.Start(xvfb, error, stop)) return false;
  setenv("DISPLAY", display.Name().c_str(), 1);
  return true;
}

}  // namespace outline_extrude::processes
