// Prism builder: turns the outlines of one table into the triangles of its PrismMesh,
// each outline a band of wall triangles closed by the ear-clipped caps. Its only
// product is the mesh's polygon list; it reads bottom points only and never changes
// the outline list.
#pragma once

#include "input/outline_types.h"

class vtkCellArray;
class vtkPoints;

namespace outline_extrude {

// Builds walls and caps for every outline of three or more ids (after dropping a last
// id that repeats the first) and installs them as the mesh's polygons. False, with the
// mesh untouched, when the list is empty, the mesh or its points are absent, or an
// outline's ids are out of range. Outlines of fewer than three ids are passed over.
// Throws std::bad_alloc, with the mesh untouched, when memory runs out.
bool BuildPrismMesh(const OutlineList& outlines, PrismMesh* mesh);

// Appends two triangles per edge of `outline` (bottom ids), the last edge closing back
// to the first id: (a, b, b+1) and (a, b+1, a+1). False, appending nothing, on the same
// inputs that TriangulateCaps refuses.
bool AddSideWalls(const Outline& outline, vtkPoints* points, vtkCellArray* cells);

// The corners that BuildPrismMesh extrudes: `outline` without a last id that repeats the
// first corner (bottom points closer than 0.01, heights included), at most one dropped.
Outline WithoutClosingRepeat(const Outline& outline, vtkPoints* points);

}  // namespace outline_extrude
