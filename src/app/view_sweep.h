// View sweep: 27 views of a mesh, one for each combination of -30, 0 and +30 degrees
// about x, y and z. Each view turns a copy of the mesh (about z first, then y, then x,
// about the world axes) and writes it as a ".jpg" and then a ".png" picture. The mesh
// itself is only read.
#pragma once

#include <vtkSmartPointer.h>

#include <string>

class vtkPolyData;

namespace outline_extrude {

class DisplayConnection;

// A copy of `mesh` (not null) turned about z, then y, then x, each about the world axis
// through the origin: the point p becomes Rx * Ry * Rz * p. Triangles and point data
// ("Group", "RGB" as the active scalars) carry over; `mesh` is only read. Throws
// std::bad_alloc when memory runs out, also where the library would give a short copy.
vtkSmartPointer<vtkPolyData> RotatedCopy(vtkPolyData* mesh, int angleXDegrees, int angleYDegrees,
                                         int angleZDegrees);

// Writes the 54 pictures of the 27 views in order. Returns NoFailure (0) when all were
// written, otherwise the stage of the first picture that failed (JpegStage for ".jpg",
// PngStage for ".png"); no later picture is attempted. Running out of memory fails the
// picture in progress (the JPEG of a view whose rotated copy cannot be made). Every
// picture draws through `display` when given, else through a connection of its own.
int RunViewSweep(vtkPolyData* mesh, const std::string& baseName,
                 const DisplayConnection* display = nullptr);

}  // namespace outline_extrude
