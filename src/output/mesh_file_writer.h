// Mesh file writers: one operation over the library's writer class, with that class's
// fixed settings (ASCII on the legacy writers, the "RGB" colours on PLY, defaults on
// XML). The file layouts are the library's.
#pragma once

#include <string>

class vtkPLYWriter;
class vtkPolyData;
class vtkPolyDataWriter;
class vtkSTLWriter;
class vtkXMLPolyDataWriter;

namespace outline_extrude {

// Writes `mesh` (not null) to `name` with a new writer of class Writer. True exactly
// when the writer reports no error and, for vtkPLYWriter only, the file then holds a
// complete ASCII PLY with the mesh's vertex count: that writer reports neither a
// missing directory nor a full disk; a cut PLY file fails with a one-line message
// (failure_report.h). The file is written under a temporary name, which the writer reaches
// only through descriptors (descriptor_paths.h), and takes `name` only when complete
// (replacement_file.h), so a refused name also makes the result false.
// Instantiated for vtkSTLWriter, vtkPLYWriter, vtkXMLPolyDataWriter and
// vtkPolyDataWriter.
template <typename Writer>
bool WriteMeshFile(const std::string& name, vtkPolyData* mesh);

extern template bool WriteMeshFile<vtkSTLWriter>(const std::string&, vtkPolyData*);
extern template bool WriteMeshFile<vtkPLYWriter>(const std::string&, vtkPolyData*);
extern template bool WriteMeshFile<vtkXMLPolyDataWriter>(const std::string&, vtkPolyData*);
extern template bool WriteMeshFile<vtkPolyDataWriter>(const std::string&, vtkPolyData*);

}  // namespace outline_extrude
