// Snapshot renderer: renders one mesh off-screen into a 1200 x 800 window with a fixed
// scene and saves the captured pixels as a PNG (four channels, plain background) or a
// JPEG (three channels, gradient background). Every scene object lives for one call.
#pragma once

#include "output/snapshot_scene.h"  // ImageWidth, ImageHeight

#include <string>

class vtkJPEGWriter;
class vtkPNGWriter;
class vtkPolyData;

namespace outline_extrude {

// Renders `mesh` (not null) and writes the picture to `name` with a new image writer
// of class Writer. True exactly when the capture gave an image and the writer reports
// no error; the picture takes `name` only then (replacement_file.h). False, writing
// nothing, when no display with OpenGL can be opened for rendering; then
// DisplayConnection::LendTo prints the one-line message. Should the display go away
// during the call, the run ends as this picture failing (run_interruption.h).
template <typename Writer>
bool WriteSnapshot(const std::string& name, vtkPolyData* mesh);

extern template bool WriteSnapshot<vtkPNGWriter>(const std::string&, vtkPolyData*);
extern template bool WriteSnapshot<vtkJPEGWriter>(const std::string&, vtkPolyData*);

}  // namespace outline_extrude
