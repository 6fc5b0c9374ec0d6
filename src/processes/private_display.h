// Private display: the one virtual X server (Xvfb) a batch starts when it has no
// usable display, shared by all its converters and stopped when the batch ends. Xvfb
// picks a free display number itself and tells it through a pipe (-displayfd), and
// runs with -noreset so that it never resets between two pictures.
#pragma once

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

  // Starts `xvfb` (a path) and waits until it serves; false with a one-line reason in
  // `error` when it does not come up within a few seconds (nothing is left running).
  bool Start(const std::string& xvfb, std::string& error);

  // The display's name (":N") while it runs.
  const std::string& Name() const { return name_; }

  // Ends the server (SIGTERM, SIGKILL if it lingers) and waits for it; nothing when
  // none runs.
  void Stop();

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace outline_extrude::processes
