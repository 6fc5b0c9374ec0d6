// Display connection: the one place where the program touches the window system
// itself. The library renders through X here; a connection of our own lets a render
// fail cleanly when no display can be had (the library would abort the process), and a
// connection held for a whole run keeps a virtual X server from resetting between two
// pictures, which would drop the next picture's connection.
#pragma once

class vtkRenderWindow;

// An open connection to the default display ($DISPLAY), closed on destruction; empty
// when none could be opened.
class DisplayConnection {
 public:
  DisplayConnection();
  ~DisplayConnection();
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;

  // Lets an X render window draw through this connection instead of opening its own.
  // False, with a one-line error through the library's error output, when the window
  // needs a display and this connection is empty: one of the two places where an
  // operation prints (the other: a cut PLY file, in WriteMeshFile). The window must be
  // destroyed first.
  bool LendTo(vtkRenderWindow* window) const;

 private:
  void* display_;
};
