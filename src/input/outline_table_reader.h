// Outline table reader: turns one ".csv" outline table (table_format.h) into the
// points, the "Group" and "RGB" point arrays of a PrismMesh and the list of outlines.
// Adds no triangles and never reorders or closes an outline. Coordinates and heights
// are stored in single precision: a real beyond its range (such as 1e39) is malformed,
// like one beyond double range. Walks the format line by line; the rows it reads are
// stored by point_columns.h.
#pragma once

#include "input/outline_types.h"
#include "input/table_format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace outline_extrude {

// Appends one outline per run of data rows to `outlines` and installs the points and
// point arrays in `mesh` (not null). Returns false only when `path` cannot be opened as
// a file, or names a directory, a device, a named pipe or a socket; then neither argument
// is touched. Numbers are read in
// the classic "C" syntax whatever the locale. Throws std::bad_alloc when memory runs
// out, with the mesh untouched.
bool ReadOutlineTable(OutlineList& outlines, PrismMesh* mesh, const std::string& path);

// What a line after the header turned out to be.
enum class TableLineKind : unsigned char {
  Empty,  // no character at all: an outline break
  Break,  // x, y or z cannot be read: an outline break
  Row,    // a data row, one corner
};

// One line after the header, as the reader saw it; valid during the call only.
struct TableLine {
  std::int64_t number;  // counted from 1, the header being line 1
  TableLineKind kind;
  int fieldsRead;          // fields read before reading stopped, 0 to 11
  std::size_t stopOffset;  // where the text of the field that stopped reading begins
  std::string_view text;   // the whole line, without its line end
  const TableRow* fields;  // for a Row, as read before z2's default and the colour rules;
                           // null otherwise
};

// Told of every line after the header, in file order, while a table is read.
class TableLineObserver {
 public:
  virtual ~TableLineObserver() = default;
  virtual void OnLine(const TableLine& line) = 0;
};

// ReadOutlineTable that also tells `observer` of every line after the header; reads
// exactly the same points, arrays and outlines.
bool ReadOutlineTable(OutlineList& outlines, PrismMesh* mesh, const std::string& path,
                      TableLineObserver& observer);

}  // namespace outline_extrude
