// Private display: the one way our commands get an X display that can render. A
// $DISPLAY that opens within a few seconds and has OpenGL (GLX) is used as it is;
// otherwise a private virtual X server (Xvfb) is started, shared by everything the
// command runs and stopped when it is done. Xvfb picks a free display number itself and
// tells it through a pipe (-displayfd), and runs with -noreset so that it never resets
// between two pictures; the number counts only once a connection to it reaches that very
// server. Every connection is tried in a child process, so that a display that never
// answers holds nobody. Used by the batch and by outline-extrude-with-display; prints
// nothing itself.
#pragma once

#include "processes/stop_signals.h"

#include <sys/types.h>

#include <string>

namespace outline_extrude::processes {

enum class DisplayState {
  Usable,       // the display opens and offers OpenGL (the GLX extension)
  Unset,        // no $DISPLAY
  CannotOpen,   // no connection to the display
  NoOpenGL,     // a connection, but no GLX: every picture would fail
  NoAnswer,     // no answer within DisplayAnswerSeconds (a stalled server or forward)
  OtherServer,  // served by another process than the one expected
  Stopped,      // a stop signal came before the answer
};

// How long a display may take to open and answer whether it has GLX.
constexpr int DisplayAnswerSeconds = 5;

// Whether the converters can render on $DISPLAY; Stopped as soon as one of `stop`'s
// signals waits (when `stop` is given).
DisplayState CheckDisplay(const StopSignals* stop = nullptr);

// Whether the display `name` can render, tried in a child process for at most
// DisplayAnswerSeconds; with `server` > 0, OtherServer unless the process at the other end
// of the connection is `server`.
DisplayState ProbeDisplay(const std::string& name, pid_t server, const StopSignals* stop);

class PrivateDisplay {
 public:
  PrivateDisplay() = default;
  ~PrivateDisplay() { Stop(); }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // Starts `xvfb` (a path) in a process group of its own and waits until it serves a
  // connection that renders, on the display number it named (tried again with a fresh
  // server should another process answer there, as when two servers raced for it);
  // false with a one-line reason in `error` when it does not come up within a few
  // seconds, or when one of `stop`'s signals comes meanwhile (when `stop` is given);
  // nothing is left running then.
  bool Start(const std::string& xvfb, std::string& error, const StopSignals* stop = nullptr);

  // The display's name (":N") while it runs, or since it ended.
  const std::string& Name() const { return name_; }

  // True once the server started has ended by itself (it is then waited for).
  bool HasEnded();

  // Ends the server (SIGTERM, SIGKILL if it lingers) and waits for it; nothing when
  // none runs.
  void Stop();

 private:
  // One server started and tried: false with `error` set; `retry` when another may do.
  bool StartOnce(const std::string& xvfb, std::string& error, bool& retry, const StopSignals* stop);

  pid_t pid_ = -1;
  std::string name_;
};

// Why a private Xvfb is started for a $DISPLAY in `state`, in a few words ("cannot open
// the display :5; starting a private Xvfb"); empty for an unset, a usable or a stopped one.
std::string PrivateDisplayNote(DisplayState state);

// Starts `display` on the Xvfb found on PATH and sets DISPLAY to it. False with a
// one-line reason in `error` when there is none or it does not start, or when one of
// `stop`'s signals comes while it starts (as PrivateDisplay::Start).
bool StartPrivateDisplay(PrivateDisplay& display, std::string& error,
                         const StopSignals* stop = nullptr);

}  // namespace outline_extrude::processes
