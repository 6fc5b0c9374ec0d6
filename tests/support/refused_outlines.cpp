/*
 * Holds the table of refused cases and runs a builder on one of them. The builder gets a square
 * prism's points, cut to the case's count, and a cell array seeded with one triangle, so anything
 * it appends shows in the outcome.
 */
#include "support/refused_outlines.h"

#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>

namespace outline_extrude {

// Eight points make 0 to 7 the valid ids, so 8 is the first beyond them.
const std::vector<RefusedOutline> RefusedOutlines = {
    {"TwoIds", {0, 2}, 8, true},
    {"IdEqualToPointCount", {0, 2, 8}, 8, true},
    {"NegativeFirstId", {-2, 0, 2}, 8, true},
    {"NegativeLastId", {0, 2, -2}, 8, true},
    {"NoCellArray", {0, 2, 4}, 8, NoCells},
    {"NoPoints", {0, 2, 4}, NoPoints, true},
    {"TwoPoints", {0, 1, 0}, 2, true},
};

const std::vector<Triangle> EarlierTriangles = {{0, 2, 4}};

RefusalOutcome BuildRefusedOutline(PartBuilder build, const RefusedOutline& refused) {
  const PrismInput square = MakePrismInput({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  const auto points = vtkSmartPointer<vtkPoints>::New();
  // NoPoints is -1, so this loop then adds nothing.
  for (int k = 0; k < refused.pointCount; ++k) points->InsertNextPoint(square.points->GetPoint(k));
  const auto cells = vtkSmartPointer<vtkCellArray>::New();
  for (const Triangle& triangle : EarlierTriangles) cells->InsertNextCell(3, triangle.data());
  const bool accepted =
      build(refused.outline, refused.pointCount == NoPoints ? nullptr : points.Get(),
            refused.withCells ? cells.Get() : nullptr);
  return {accepted, TrianglesOf(cells)};
}

}  // namespace outline_extrude
