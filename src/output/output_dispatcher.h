// Output dispatcher: the single door through which every output file is written. The
// name alone picks the format: a dot fourth from the end and the three characters
// after it, compared byte for byte. Mesh formats go to WriteMeshFile, pictures to
// WriteSnapshot. Every output replaces its name atomically (replacement_file.h): the
// writer writes a hidden temporary file that is renamed onto the name once complete.
// Leaves the mesh unchanged and creates nothing for a name it does not take.
#pragma once

#include <string>

class vtkPolyData;

namespace outline_extrude {

class DisplayConnection;

// Writes `mesh` to `name` in the format its extension selects: "stl", "ply", "vtp",
// "vtk", "png" or "jpg". False, touching no file, when the name is 4 characters or
// fewer, has no "." fourth from the end, names another extension, or the mesh is null.
// Also false, touching nothing, when the name is held by a directory, a pipe, a socket,
// a device or a file this user may not write. Otherwise the writer's own result; the
// new file takes the name only when that is true. A picture draws through `display`
// when given, else through a connection of its own (WriteSnapshot).
bool WriteOutput(const std::string& name, vtkPolyData* mesh,
                 const DisplayConnection* display = nullptr);

}  // namespace outline_extrude
