// libFuzzer target for the table reader and the prism builder: every input is written
// to an anonymous in-memory file, read as an outline table and extruded. Beyond the
// sanitizers' own checks it aborts when the mesh breaks the shape the later stages rely
// on: two points per row with one "Group" and one "RGB" tuple each, non-empty outlines
// of even bottom ids, and triangles on existing points only. Writes no output file.
#include "input/outline_table_reader.h"
#include "mesh/prism_builder.h"

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace outline_extrude {
namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "outline_table_fuzz: broken invariant: %s\n", what);
  std::abort();
}

// An in-memory file holding the input bytes, reachable by path while it is open.
class TableFile {
 public:
  TableFile(const std::uint8_t* data, std::size_t size)
      : descriptor_(memfd_create("outline_table_fuzz.csv", 0)) {
    Require(descriptor_ >= 0, "memfd_create");
    std::size_t written = 0;
    while (written < size) {
      const ssize_t count = write(descriptor_, data + written, size - written);
      Require(count > 0, "write to the in-memory table");
      written += static_cast<std::size_t>(count);
    }
  }
  ~TableFile() { close(descriptor_); }
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  std::string Path() const { return "/proc/self/fd/" + std::to_string(descriptor_); }

 private:
  int descriptor_;
};

void CheckReadMesh(const OutlineList& outlines, vtkPolyData* mesh) {
  const vtkIdType pointCount = mesh->GetNumberOfPoints();
  Require(pointCount % 2 == 0, "two points per row");
  vtkDataArray* group = mesh->GetPointData()->GetArray("Group");
  vtkDataArray* rgb = mesh->GetPointData()->GetScalars();
  Require(group && group->GetNumberOfTuples() == pointCount, "one Group tuple per point");
  Require(rgb && rgb->GetNumberOfTuples() == pointCount && rgb->GetNumberOfComponents() == 3,
          "RGB is the active scalars, one tuple per point");
  vtkIdType listedIds = 0;
  for (const Outline& outline : outlines) {
    Require(!outline.empty(), "no empty outline");
    for (const std::int32_t bottomId : outline) {
      Require(bottomId % 2 == 0 && bottomId >= 0 && bottomId + 1 < pointCount,
              "outline ids are bottom ids of read rows");
    }
    listedIds += static_cast<vtkIdType>(outline.size());
  }
  Require(2 * listedIds == pointCount, "every row is in exactly one outline");
}

void CheckTriangles(vtkPolyData* mesh) {
  vtkCellArray* polygons = mesh->GetPolys();
  Require(polygons != nullptr, "a built mesh has a polygon list");
  auto cell = vtkSmartPointer<vtkIdList>::New();
  for (vtkIdType cellId = 0; cellId < polygons->GetNumberOfCells(); ++cellId) {
    polygons->GetCellAtId(cellId, cell);
    Require(cell->GetNumberOfIds() == 3, "triangles only");
    for (vtkIdType corner = 0; corner < 3; ++corner) {
      const vtkIdType pointId = cell->GetId(corner);
      Require(pointId >= 0 && pointId < mesh->GetNumberOfPoints(), "triangle on existing points");
    }
  }
}

}  // namespace

int FuzzOneTable(const std::uint8_t* data, std::size_t size) {
  const TableFile table(data, size);
  OutlineList outlines;
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  Require(ReadOutlineTable(outlines, mesh, table.Path()), "an open table always reads");
  CheckReadMesh(outlines, mesh);
  if (BuildPrismMesh(outlines, mesh)) {
    CheckTriangles(mesh);
  } else {
    Require(outlines.empty(), "the build fails only on an empty outline list");
    Require(mesh->GetPolys() == nullptr || mesh->GetPolys()->GetNumberOfCells() == 0,
            "a failed build leaves no triangles");
  }
  return 0;
}

}  // namespace outline_extrude

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return outline_extrude::FuzzOneTable(data, size);
}
