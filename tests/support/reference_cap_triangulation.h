// The plain ear clipper the caps are defined by: every pass walks all windows of the
// list it started with and tests every other position of that list for emptiness, with
// no caching and no spatial index. Slow on purpose and written to be read against the
// algorithm step by step; the tests and benchmarks hold TriangulateCaps to its exact
// triangle list.
#pragma once

#include "input/outline_types.h"

class vtkCellArray;
class vtkPoints;

namespace outline_extrude {

// Same contract as TriangulateCaps: false with nothing appended when the outline has
// fewer than three ids, `points` or `cells` is absent, there are fewer than three
// points or a bottom id is out of range; otherwise appends the cap pairs, returns true.
bool ReferenceTriangulateCaps(const Outline& outline, vtkPoints* points, vtkCellArray* cells);

}  // namespace outline_extrude
