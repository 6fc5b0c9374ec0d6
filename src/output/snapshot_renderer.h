// Snapshot renderer: renders one mesh off-screen into a 1200 x 800 window with a fixed
// scene and saves the captured pixels as a PNG (four channels, plain background) or a
// JPEG (three channels, gradient background). Every scene object (renderer, window and
// its OpenGL context, mapper, actor, capture, writer) lives for one call; the display
// connection the window draws through is the caller's when it lends one.
#pragma once

#include "output/snapshot_scene.h"  // ImageWidth, ImageHeight

#include <string>

class vtkJPEGWriter;
class vtkPNGWriter;
class vtkPolyData;

namespace outline_extrude {

class DisplayConnection;

// Renders `mesh` (not null) and writes the picture to `name` with a new image writer
// of class Writer. True exactly when the capture gave an image and the writer reports
// no error; the picture takes `name` only then (replacement_file.h). The window draws
// through `display` when given (a run's connection, so the OpenGL driver is set up once
// a run), else through a connection opened for this picture alone. False, writing
// nothing, when that connection has no display with OpenGL; then
// DisplayConnection::LendTo prints the one-line message. Should the display go away
// during the call, the run ends as this picture failing (run_interruption.h).
template <typename Writer>
bool WriteSnapshot(const std::string& name, vtkPolyData* mesh,
                   const DisplayConnection* display = nullptr);

extern template bool WriteSnapshot<vtkPNGWriter>(const std::string&, vtkPolyData*,
                                                 const DisplayConnection*);
extern template bool WriteSnapshot<vtkJPEGWriter>(const std::string&, vtkPolyData*,
                                                  const DisplayConnection*);

}  // namespace outline_extrude
