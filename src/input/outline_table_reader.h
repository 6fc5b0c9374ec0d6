// Outline table reader: turns one ".csv" outline table into the points, the "Group" and
// "RGB" point arrays of a PrismMesh and the list of outlines. The one definition of the
// table format. Adds no triangles and never reorders or closes an outline.
//
// Format: line 1 is a header and is ignored. Every later line is a data row
//   x, y, z, z2, group, r1, g1, b1, r2, g2, b2
// or an outline break. Each field is followed by one separator character (any
// character but white space); reading a line stops at the first missing or malformed
// field, which keeps its default with all fields after it. x, y and z are required.
// Coordinates and heights are stored in single precision: a real beyond its range (such
// as 1e39) is malformed, like one beyond double range.
#pragma once

#include "input/outline_types.h"

#include <string>

// Appends one outline per run of data rows to `outlines` and installs the points and
// point arrays in `mesh` (not null). Returns false only when `path` cannot be opened as
// a file, or names a directory; then neither argument is touched. Numbers are read in
// the classic "C" syntax whatever the locale. Throws std::bad_alloc when memory runs
// out, with the mesh untouched.
bool ReadOutlineTable(OutlineList& outlines, PrismMesh* mesh, const std::string& path);
