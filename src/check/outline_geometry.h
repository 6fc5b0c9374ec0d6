// Outline geometry of the check: what the converter's cap clipper makes of one outline
// and why. Works on the plan of the bottom points as the mesh stores them (single
// precision, read as doubles, exactly what the clipper sees); never changes the points.
#pragma once

#include "input/outline_types.h"
#include "mesh/plan_vectors.h"  // Plan

#include <vtkType.h>

#include <cstddef>
#include <vector>

class vtkCellArray;
class vtkPoints;

namespace outline_extrude::check {

// Twice the signed plan area of the corners (shoelace): negative when they run
// clockwise seen from +Z, positive counter-clockwise, zero when degenerate.
double TwiceSignedArea(const Outline& corners, vtkPoints* points);

// The cap triangles (both caps) that TriangulateCaps finds for `corners`, clipped into
// `scratch`, which is emptied first.
vtkIdType CapTriangleCount(const Outline& corners, vtkPoints* points, vtkCellArray* scratch);

// How the bottom cap's triangles (of a cell array of cap pairs, bottom first, as
// TriangulateCaps appends them) lie in the plan: the area they cover, counted twice
// where they overlap, and whether two of them face opposite ways (the cap folds over).
struct CapCover {
  double twiceCovered = 0;  // the sum of twice each triangle's plan area, unsigned
  bool facesBothWays = false;
};
CapCover BottomCapCover(vtkCellArray* capCells, vtkPoints* points);

// The caps of an outline of twice signed area `twiceArea` fold over: their triangles
// face both ways or cover more than the outline does (beyond rounding).
bool CapsFold(const CapCover& cover, double twiceArea);

// The corner that single precision moves farthest from its position as read.
struct PrecisionShift {
  double largest = 0;        // distance in the plan
  std::size_t position = 0;  // index into the corners
  double outlineSize = 0;    // diagonal of the bounding box of the positions as read
};
PrecisionShift LargestPrecisionShift(const std::vector<Plan>& exactPositions);

// The value as the legacy .vtk writer puts it in text: six significant digits.
double SixSignificantDigits(double value);

// The corner that the legacy .vtk's six digits move farthest from its stored
// (single-precision) position; `outlineSize` as for LargestPrecisionShift.
PrecisionShift LargestVtkTextShift(const Outline& corners, vtkPoints* points);

// A pair of corner positions (repeat) or edge start positions (touch, cross) that
// keeps the clipper from finishing a cap; an edge runs from its position to the next.
struct PlanDefect {
  enum Kind : unsigned char { Repeat, Touch, Cross } kind;
  std::size_t first;
  std::size_t second;
};

// What FindPlanDefects found.
struct PlanDefects {
  std::vector<PlanDefect> found;
  bool crossingsSought = false;  // false: the edge pairs would have exceeded the budget
};

// At most `limit` defects of the corners' plan: corners at the same position, then
// edges that touch or cross. Every pair of edges is tested, so the crossings are sought
// only while the pairs fit in `pairBudget`, which is reduced by them.
PlanDefects FindPlanDefects(const Outline& corners, vtkPoints* points, std::size_t limit,
                            std::size_t& pairBudget);

}  // namespace outline_extrude::check
