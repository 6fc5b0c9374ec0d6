#include "mesh/prism_builder.h"

#include "mesh/cap_triangulation.h"
#include "mesh/outline_checks.h"

#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <new>

namespace outline_extrude {

namespace {

// Bottom points closer than 0.01 (squared distance below 0.0001) count as the same.
constexpr double ClosingRepeatSquaredDistance = 0.0001;

double SquaredDistance(vtkPoints* points, std::int32_t firstId, std::int32_t secondId) {
  double first[3];
  double second[3];
  points->GetPoint(firstId, first);
  points->GetPoint(secondId, second);
  const double dx = second[0] - first[0];
  const double dy = second[1] - first[1];
  const double dz = second[2] - first[2];
  return dx * dx + dy * dy + dz * dz;
}

bool IsInRange(std::int32_t id, vtkPoints* points) {
  return id >= 0 && id < points->GetNumberOfPoints();
}

// Makes `corners` the outline's working copy: a last id that repeats the first corner
// (heights included) is dropped, at most one. `corners` keeps its room from one outline
// to the next.
void CopyWithoutClosingRepeat(const Outline& outline, vtkPoints* points, Outline& corners) {
  corners.assign(outline.begin(), outline.end());
  if (corners.size() > 1 && IsInRange(corners.front(), points) &&
      IsInRange(corners.back(), points) &&
      SquaredDistance(points, corners.front(), corners.back()) < ClosingRepeatSquaredDistance) {
    corners.pop_back();
  }
}

// At most 2m wall and 2(m - 2) cap triangles for an outline of m ids: room for them all
// up front, so that the cell array does not grow by doubling on large tables, and never
// has to grow at all. Throws std::bad_alloc when the room cannot be had: the library
// would report it and go on dropping triangles.
void ReserveTriangles(const OutlineList& outlines, vtkCellArray* cells) {
  vtkIdType triangleCount = 0;
  for (const Outline& outline : outlines) {
    const auto idCount = static_cast<vtkIdType>(outline.size());
    if (idCount >= 3) triangleCount += 4 * idCount - 4;
  }
  if (!cells->AllocateEstimate(triangleCount, 3)) throw std::bad_alloc();
}

}  // namespace

bool AddSideWalls(const Outline& outline, vtkPoints* points, vtkCellArray* cells) {
  if (!IsUsableOutline(outline, points, cells)) return false;
  const std::size_t cornerCount = outline.size();
  for (std::size_t j = 0; j < cornerCount; ++j) {
    const vtkIdType a = outline[j];
    const vtkIdType b = outline[(j + 1) % cornerCount];
    // The wall quad a, b, b+1, a+1 is split along its diagonal from bottom a to top b.
    const vtkIdType lower[3] = {a, b, b + 1};
    const vtkIdType upper[3] = {a, b + 1, a + 1};
    cells->InsertNextCell(3, lower);
    cells->InsertNextCell(3, upper);
  }
  return true;
}

Outline WithoutClosingRepeat(const Outline& outline, vtkPoints* points) {
  Outline corners;
  CopyWithoutClosingRepeat(outline, points, corners);
  return corners;
}

bool BuildPrismMesh(const OutlineList& outlines, PrismMesh* mesh) {
  vtkPoints* points = mesh ? mesh->GetPoints() : nullptr;
  if (outlines.empty() || !points) return false;

  auto polygons = vtkSmartPointer<vtkCellArray>::New();
  ReserveTriangles(outlines, polygons);
  Outline corners;
  for (const Outline& outline : outlines) {
    // Fewer than three corners make no prism: passed over, also when three rows shrink
    // to two because the last one closes the outline.
    if (outline.size() < 3) continue;
    CopyWithoutClosingRepeat(outline, points, corners);
    if (corners.size() < 3) continue;
    if (!AddSideWalls(corners, points, polygons) || !TriangulateCaps(corners, points, polygons)) {
      return false;
    }
  }
  mesh->SetPolys(polygons);
  return true;
}

}  // namespace outline_extrude
