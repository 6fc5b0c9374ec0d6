// Output dispatcher: the single door through which every output file is written. The
// name alone picks the format: a dot fourth from the end and the three characters
// after it, compared byte for byte. Mesh formats go to WriteMeshFile, pictures to
// WriteSnapshot. Leaves the mesh unchanged and creates nothing before a writer does.
#pragma once

#include <string>

class vtkPolyData;

// Writes `mesh` to `name` in the format its extension selects: "stl", "ply", "vtp",
// "vtk", "png" or "jpg". False, touching no file, when the name is 4 characters or
// fewer, has no "." fourth from the end, names another extension, or the mesh is null;
// otherwise the writer's own result.
bool WriteOutput(const std::string& name, vtkPolyData* mesh);
