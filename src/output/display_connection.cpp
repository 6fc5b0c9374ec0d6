#include "output/display_connection.h"

#include <vtkOutputWindow.h>
#include <vtkXOpenGLRenderWindow.h>

#include <X11/Xlib.h>

DisplayConnection::DisplayConnection() : display_(XOpenDisplay(nullptr)) {}

DisplayConnection::~DisplayConnection() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool DisplayConnection::LendTo(vtkRenderWindow* window) const {
  auto* xWindow = vtkXOpenGLRenderWindow::SafeDownCast(window);
  if (!xWindow) return true;  // renders without X
  if (!display_) {
    vtkOutputWindowDisplayErrorText(
        "outline-extrude: cannot open an X display, and rendering needs one: set DISPLAY, "
        "or run under a virtual X server such as Xvfb (xvfb-run -a)\n");
    return false;
  }
  xWindow->SetDisplayId(display_);
  return true;
}
