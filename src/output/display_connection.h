// Display connection: the one place where the program touches the window system
// itself. The library renders through X here; a connection of our own lets a render
// fail cleanly when no display can be had, or one without OpenGL (the library would
// abort the process), and a connection held for a whole run and lent to every picture's
// new window sets the OpenGL driver up once a run and keeps a virtual X server from
// resetting between two pictures, which would drop the next picture's connection.
// A connection that breaks never ends the process by itself (see run_interruption.h).
#pragma once

#include <string>

class vtkRenderWindow;

namespace outline_extrude {

// An open connection to the default display ($DISPLAY), closed on destruction; empty
// when none could be opened.
class DisplayConnection {
 public:
  DisplayConnection();
  ~DisplayConnection();
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;

  // Lets an X render window draw through this connection instead of opening its own.
  // False, with a one-line message naming `pictureName`, when the window needs a display
  // and this connection is empty or its display has no GLX. The window must be
  // destroyed first.
  bool LendTo(vtkRenderWindow* window, const std::string& pictureName) const;

 private:
  void* display_;
};

}  // namespace outline_extrude
