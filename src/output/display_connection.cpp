#include "output/display_connection.h"

#include "output/failure_report.h"

#include <vtkXOpenGLRenderWindow.h>

#include <X11/Xlib.h>

namespace outline_extrude {

namespace {

// A broken connection stays broken instead of ending the process: what a loss means
// for the run is decided by the I/O error handler (run_interruption.h).
extern "C" void KeepRunningOnLostConnection(Display*, void*) {}

// The library renders through GLX; on a display without it, it aborts the process.
bool HasGlx(Display* display) {
  int opcode = 0;
  int firstEvent = 0;
  int firstError = 0;
  return XQueryExtension(display, "GLX", &opcode, &firstEvent, &firstError) != 0;
}

}  // namespace

DisplayConnection::DisplayConnection() : display_(XOpenDisplay(nullptr)) {
  if (display_) {
    XSetIOErrorExitHandler(static_cast<Display*>(display_), KeepRunningOnLostConnection, nullptr);
  }
}

DisplayConnection::~DisplayConnection() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool DisplayConnection::LendTo(vtkRenderWindow* window, const std::string& pictureName) const {
  auto* xWindow = vtkXOpenGLRenderWindow::SafeDownCast(window);
  if (!xWindow) return true;  // renders without X
  if (!display_) {
    ReportFailure(pictureName,
                  "cannot open an X display, and rendering needs one: set DISPLAY, or run "
                  "under a virtual X server such as Xvfb (xvfb-run -a)");
    return false;
  }
  if (!HasGlx(static_cast<Display*>(display_))) {
    ReportFailure(pictureName,
                  "the X display has no OpenGL (GLX extension), and rendering "
                  "needs it: run under Xvfb, whose GLX is on by default");
    return false;
  }
  xWindow->SetDisplayId(display_);
  return true;
}

}  // namespace outline_extrude
