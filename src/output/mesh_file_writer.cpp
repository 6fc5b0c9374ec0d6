#include "output/mesh_file_writer.h"

#include "output/descriptor_paths.h"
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
#include <fstream>
#include <sstream>
#include <type_traits>

namespace outline_extrude {

namespace {

// True when the ASCII PLY text `file` holds its whole header, declares the mesh's
// `pointCount` vertices (so an older file of another mesh does not pass), and then holds
// exactly as many lines as the header declares elements: nothing was cut off.
bool IsCompleteAsciiPly(std::istream& file, vtkIdType pointCount) {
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
  if (!file) return false;  // a read error, or no end of header
  if (declaredVertices != static_cast<std::uintmax_t>(pointCount)) return false;
  std::uintmax_t bodyLines = 0;
  char last = '\n';
  for (char c; file.get(c); last = c) bodyLines += c == '\n';
  return file.eof() && last == '\n' && bodyLines == declaredLines;
}

// vtkPLYWriter sets no error code when it cannot open its file or the disk fills up
// ("PLY write on a full disk"), and its output string stays empty in this VTK: the write
// counts only when the temporary file it left is a complete ASCII PLY, read back through
// the file's own descriptor. Any other outcome says so in one line (once it did not when
// the file had gone).
bool WroteCompletePly(vtkPLYWriter* writer, const ReplacementFile& file, const std::string& name,
                      vtkPolyData* mesh) {
  if (!WroteWithoutError(writer)) return false;
  std::ifstream written(file.WritePath(), std::ios::binary);
  if (IsCompleteAsciiPly(written, mesh->GetNumberOfPoints())) return true;
  ReportFailure(name, "the PLY writer left an incomplete file (is the disk full?): not written");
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
  if constexpr (std::is_same_v<Writer, vtkPLYWriter>) {
    // The PLY writer adds ".ply" to any other name, "/proc/self/fd/N" among them.
    const PrivateLink link(file.Descriptor(), name);
    if (!link.IsUsable()) return false;
    writer->SetFileName(link.Path().c_str());
    return WroteCompletePly(writer, file, name, mesh) && file.PutInPlace();
  } else {
    writer->SetFileName(file.WritePath().c_str());
    return WroteWithoutError(writer.Get()) && file.PutInPlace();
  }
}

template bool WriteMeshFile<vtkSTLWriter>(const std::string&, vtkPolyData*);
template bool WriteMeshFile<vtkPLYWriter>(const std::string&, vtkPolyData*);
template bool WriteMeshFile<vtkXMLPolyDataWriter>(const std::string&, vtkPolyData*);
template bool WriteMeshFile<vtkPolyDataWriter>(const std::string&, vtkPolyData*);

}  // namespace outline_extrude
