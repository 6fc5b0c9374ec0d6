// Private display: the one way our commands get an X display that can render. A
// $DISPLAY that opens and has OpenGL (GLX) is used as it is; otherwise a private virtual
// X server (Xvfb) is started, shared by everything the command runs and stopped when it
// is done. Xvfb picks a free display number itself and tells it through a pipe
// (-displayfd), and runs with -noreset so that it never resets between two pictures.
// Used by the batch and by outline-extrude-with-display; prints nothing itself.
#pragma once

#include "processes/stop_signals.h"

#include <sys/types.h>

#include <string>

namespace outline_extrude::processes {

enum class DisplayState {
  Usable,      // $DISPLAY opens and offers OpenGL (the GLX extension)
  Unset,       // no $DISPLAY
  CannotOpen,  // no connection to $DISPLAY
  NoOpenGL,    // a connection, but no GLX: every picture would fail
};

// Whether the converters can render on $DISPLAY.
DisplayState CheckDisplay();

class PrivateDisplay {
 public:
  PrivateDisplay() = default;
  ~PrivateDisplay() { Stop(); }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // Starts `xvfb` (a path) in a process group of its own and waits until it serves;
  // false with a one-line reason in `error` when it does not come up within a few
  // seconds, or when one of `stop`'s signals comes meanwhile (when `stop` is given);
  // nothing is left running then.
  bool Start(const std::string& xvfb, std::string& error, const StopSignals* stop = nullptr);

  // The display's name (":N") while it runs.
  const std::string& Name() const { return name_; }

  // Ends the server (SIGTERM, SIGKILL if it lingers) and waits for it; nothing when
  // none runs.
  void Stop();

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Why a private Xvfb is started for a $DISPLAY in `state`, in a few words ("cannot open
// the display :5; starting a private Xvfb"); empty for an unset or a usable one.
std::string PrivateDisplayNote(DisplayState state);

// Starts `display` on the Xvfb found on PATH and sets DISPLAY to it. False with a
// one-line reason in `error` when there is none or it does not start, or when one of
// `stop`'s signals comes while it starts (as PrivateDisplay::Start).
bool StartPrivateDisplay(PrivateDisplay& display, std::string& error,
                         const StopSignals* stop = nullptr);

}  // namespace outline_extrude::processes
