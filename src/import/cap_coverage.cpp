#include "import/cap_coverage.h"

#include "import/plan_geometry.h"

#include "mesh/cap_triangulation.h"
#include "mesh/prism_builder.h"

#include <cmath>

namespace outline_extrude::import {

namespace {

// The caps may differ from the outline's area by this share: the rounding of the
// area sums in double precision, far below what single precision can tell apart.
constexpr double AreaShare = 1e-6;

// Twice the unsigned area of the triangle of bottom points a, b, c.
double TwiceTriangleArea(vtkPoints* points, vtkIdType a, vtkIdType b, vtkIdType c) {
  double pa[3];
  double pb[3];
  double pc[3];
  points->GetPoint(a, pa);
  points->GetPoint(b, pb);
  points->GetPoint(c, pc);
  return std::fabs((pb[0] - pa[0]) * (pc[1] - pa[1]) - (pb[1] - pa[1]) * (pc[0] - pa[0]));
}

}  // namespace

double TwiceSignedArea(const PlanRing& ring) {
  // Taken about the first corner, so that coordinates far from the origin cancel less.
  double sum = 0;
  for (std::size_t k = 1; k + 1 < ring.size(); ++k) {
    const double fromX = ring[k].x - ring[0].x;
    const double fromY = ring[k].y - ring[0].y;
    const double toX = ring[k + 1].x - ring[0].x;
    const double toY = ring[k + 1].y - ring[0].y;
    sum += fromX * toY - toX * fromY;
  }
  return sum;
}

double SinglePrecision(double value) {
  // Volatile: the round trip through float must not be optimised away.
  const volatile float stored = static_cast<float>(value);
  return stored;
}

CapCoverage::CapCoverage()
    : points_(vtkSmartPointer<vtkPoints>::New()), cells_(vtkSmartPointer<vtkCellArray>::New()) {
  points_->SetDataTypeToFloat();
}

bool CapCoverage::CoversOutline(const PlanRing& corners) {
  bottomCapArea_ = 0;
  capTriangleCount_ = 0;
  closingRow_ = false;
  const auto cornerCount = static_cast<vtkIdType>(corners.size());
  points_->SetNumberOfPoints(2 * cornerCount);
  Outline outline(corners.size());
  for (vtkIdType k = 0; k < cornerCount; ++k) {
    // Bottom 2k at height 0, top 2k + 1 at height 1, as the reader lays out a row.
    const Plan& corner = corners[static_cast<std::size_t>(k)];
    points_->SetPoint(2 * k, corner.x, corner.y, 0);
    points_->SetPoint(2 * k + 1, corner.x, corner.y, 1);
    outline[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(2 * k);
  }
  if (cornerCount < 3) return false;
  // The prism builder would drop a last corner that repeats the first. Centimetre
  // outlines: one merely near the first is kept behind a written closing row.
  if (WithoutClosingRepeat(outline, points_).size() != outline.size()) {
    if (SamePosition(corners.front(), corners.back())) return false;
    closingRow_ = true;
  }
  cells_->Reset();
  TriangulateCaps(outline, points_, cells_);
  capTriangleCount_ = static_cast<long>(cells_->GetNumberOfCells());
  double twiceCapArea = 0;
  // Cells come in pairs, the bottom triangle first.
  for (vtkIdType cell = 0; cell < cells_->GetNumberOfCells(); cell += 2) {
    vtkIdType size = 0;
    const vtkIdType* ids = nullptr;
    cells_->GetCellAtId(cell, size, ids);
    twiceCapArea += TwiceTriangleArea(points_, ids[0], ids[1], ids[2]);
  }
  bottomCapArea_ = twiceCapArea / 2;
  // Clockwise (negative), or the caps face inward.
  const double twiceArea = -TwiceSignedArea(corners);
  return capTriangleCount_ == 2 * (cornerCount - 2) && twiceArea > 0 &&
         std::fabs(twiceCapArea - twiceArea) <= AreaShare * twiceArea;
}

}  // namespace outline_extrude::import
