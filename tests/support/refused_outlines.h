// The outlines that every builder of one prism part refuses (AddSideWalls,
// TriangulateCaps and the reference clipper share these entry checks), and a way to
// hand one of them to such a builder. One table, so that the walls and the caps are
// held to the same refusals.
#pragma once

#include <vector>

#include "input/outline_types.h"
#include "support/polygon_shapes.h"

class vtkCellArray;
class vtkPoints;

namespace outline_extrude {

// An outline with the points and cell array it is given: the first `pointCount`
// points of a unit square prism (points 2k bottom, 2k + 1 top), none when pointCount
// is NoPoints, and no cell array when withCells is false.
struct RefusedOutline {
  const char* name;
  Outline outline;
  int pointCount;
  bool withCells;
};

constexpr int NoPoints = -1;
constexpr bool NoCells = false;

extern const std::vector<RefusedOutline> RefusedOutlines;

using PartBuilder = bool (*)(const Outline&, vtkPoints*, vtkCellArray*);

// What a builder did with a refused outline.
struct RefusalOutcome {
  bool accepted;                    // what the builder returned
  std::vector<Triangle> triangles;  // in the cell array afterwards
};

// The triangle already in the cell array before the builder runs, and all that may be
// in it afterwards.
extern const std::vector<Triangle> EarlierTriangles;

// Runs `build` on the case's outline, points and cell array (holding EarlierTriangles).
RefusalOutcome BuildRefusedOutline(PartBuilder build, const RefusedOutline& refused);

}  // namespace outline_extrude
