#include "output/mesh_file_writer.h"

#include "output/writer_status.h"

#include <vtkPLYWriter.h>
#include <vtkPolyData.h>
#include <vtkPolyDataWriter.h>
#include <vtkSTLWriter.h>
#include <vtkSmartPointer.h>
#include <vtkXMLPolyDataWriter.h>

#include <type_traits>

template <typename Writer>
bool WriteMeshFile(const std::string& name, vtkPolyData* mesh) {
  auto writer = vtkSmartPointer<Writer>::New();
  // Settings follow the writer class, never the file name.
  if constexpr (!std::is_same_v<Writer, vtkXMLPolyDataWriter>) {
    writer->SetFileType(VTK_ASCII);
  }
  if constexpr (std::is_same_v<Writer, vtkPLYWriter>) {
    writer->SetArrayName("RGB");
  }
  writer->SetInputData(mesh);
  writer->SetFileName(name.c_str());
  return WroteWithoutError(writer.Get());
}

template bool WriteMeshFile<vtkSTLWriter>(const std::string&, vtkPolyData*);
template bool WriteMeshFile<vtkPLYWriter>(const std::string&, vtkPolyData*);
template bool WriteMeshFile<vtkXMLPolyDataWriter>(const std::string&, vtkPolyData*);
template bool WriteMeshFile<vtkPolyDataWriter>(const std::string&, vtkPolyData*);
