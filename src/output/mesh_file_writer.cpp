#include "output/mesh_file_writer.h"

#include "output/failure_report.h"
#include "output/replacement_file.h"
#include "output/writer_status.h"

#include <vtkPLYWriter.h>
#include <vtkPolyData.h>
#include <vtkPolyDataWriter.h>
#include <vtkSTLWriter.h>
#include <vtkSmartPointer.h>
#include <vtkXMLPolyDataWriter.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <type_traits>

namespace outline_extrude {

namespace {

// True when the ASCII PLY file `name` holds its whole header, declares the mesh's
// `pointCount` vertices (so an older file of another mesh does not pass), and then
// holds exactly as many lines as the header declares elements: nothing was cut off.
bool IsCompleteAsciiPly(const std::string& name, vtkIdType pointCount) {
  std::ifstream file(name, std::ios::binary);
  std::string line;
  std::uintmax_t declaredLines = 0;
  std::uintmax_t declaredVertices = 0;
  while (std::getline(file, line) && line != "end_header") {
    std::istringstream words(line);
    std::string keyword, element;
    std::uintmax_t count = 0;
    if (words >> keyword >> element >> count && keyword == "element") {
      declaredLines += count;
      if (element == "vertex") declaredVertices = count;
    }
  }
  if (!file) return false;  // no file, a read error, or no end of header
  if (declaredVertices != static_cast<std::uintmax_t>(pointCount)) return false;
  std::uintmax_t bodyLines = 0;
  char last = '\n';
  for (char c; file.get(c); last = c) bodyLines += c == '\n';
  return file.eof() && last == '\n' && bodyLines == declaredLines;
}

// vtkPLYWriter sets no error code when it cannot open its file or the disk fills up
// ("PLY write on a full disk"), and its output string stays empty in this VTK: the write
// counts only when the file it left is a complete ASCII PLY, and a cut file is removed
// so that it cannot pass for a complete one.
bool WroteCompletePly(vtkPLYWriter* writer, const std::string& path, const std::string& name,
                      vtkPolyData* mesh) {
  if (!WroteWithoutError(writer)) return false;
  if (IsCompleteAsciiPly(path, mesh->GetNumberOfPoints())) return true;
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error) && std::filesystem::remove(path, error)) {
    ReportFailure(name, "the PLY file was cut short (is the disk full?) and removed");
  }
  return false;
}

}  // namespace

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
  ReplacementFile file(name);
  if (!file.IsUsable()) return false;
  writer->SetInputData(mesh);
  writer->SetFileName(file.WritePath().c_str());
  bool written = false;
  if constexpr (std::is_same_v<Writer, vtkPLYWriter>) {
    written = WroteCompletePly(writer, file.WritePath(), name, mesh);
  } else {
    written = WroteWithoutError(writer.Get());
  }
  return written && file.PutInPlace();
}

template bool WriteMeshFile<vtkSTLWriter>(const std::string&, vtkPolyData*);
template bool WriteMeshFile<vtkPLYWriter>(const std::string&, vtkPolyData*);
template bool WriteMeshFile<vtkXMLPolyDataWriter>(const std::string&, vtkPolyData*);
template bool WriteMeshFile<vtkPolyDataWriter>(const std::string&, vtkPolyData*);

}  // namespace outline_extrude
