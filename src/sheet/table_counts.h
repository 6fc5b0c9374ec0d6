// Table counts: how many outlines and triangles the converter makes of one table, found
// as the converter finds them, by its own reader and prism builder. Keeps nothing and
// writes nothing; the mesh is dropped once counted.
#pragma once

#include <vtkType.h>

#include <cstddef>
#include <string>

namespace outline_extrude::sheet {

struct TableCounts {
  std::size_t outlines = 0;  // runs of rows, as read; outlines of one or two corners too
  vtkIdType triangles = 0;   // walls and caps of the whole mesh
};

// Reads and builds the table at `tablePath` and counts into `counts`. Returns NoFailure,
// or the stage that fails as it would in the converter (ReadStage: the table cannot be
// opened; BuildStage: no outline can be built), with `counts` untouched. Throws
// std::bad_alloc when memory runs out.
int CountTable(const std::string& tablePath, TableCounts& counts);

}  // namespace outline_extrude::sheet
