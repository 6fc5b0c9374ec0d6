// Cap triangulation: closes both ends of one prism by ear clipping the plan (x, y) of
// its bottom points, in passes. Appends triangle pairs, bottom first, to the caller's
// cell array. Keeps nothing between calls; never reads a top point or reorders an
// outline, which must run clockwise seen from +Z for its ears to be found.
#pragma once

#include "input/outline_types.h"
#include "mesh/plan_vectors.h"  // AngleBetweenDegrees, the angle the ear tests compare

class vtkCellArray;
class vtkPoints;

namespace outline_extrude {

// Appends the bottom cap (corners in reverse outline order) and the top cap (on the
// top ids, in outline order) of `outline`. Returns false, appending nothing, when the
// outline has fewer than three ids, `points` or `cells` is absent, there are fewer than
// three points, or an id is out of range. Otherwise true, also when a pass finds no ear
// and the caps stay incomplete.
bool TriangulateCaps(const Outline& outline, vtkPoints* points, vtkCellArray* cells);

}  // namespace outline_extrude
