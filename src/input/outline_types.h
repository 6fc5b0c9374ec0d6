// Shared vocabulary of the pipeline: the mesh every stage hands on, the outlines that
// the reader finds in a table, and the value that marks a field as absent. Produced by
// the table reader, read by the prism builder; the output stage knows only vtkPolyData.
#pragma once

#include <cstdint>
#include <vector>

class vtkPolyData;

namespace outline_extrude {

// The extruded mesh of one table: two points per data row (bottom at 2k, top at 2k + 1)
// in single precision, point arrays "Group" (int) and "RGB" (3 x unsigned char, the
// active scalars), and triangles only as its polygons.
using PrismMesh = vtkPolyData;

// The bottom point ids of one run of data rows, in file order; the top id of every
// entry is the entry + 1. Outlines are expected to run clockwise seen from +Z.
using Outline = std::vector<std::int32_t>;

// The outlines of one table in file order; never holds an empty outline.
using OutlineList = std::vector<Outline>;

// The default of a row's coordinates and colour components before the row is read;
// a field that is absent or malformed keeps it.
constexpr std::int32_t MissingValue = -9999999;

}  // namespace outline_extrude
