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

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Appends one outline per run of data rows to `outlines` and installs the points and
// point arrays in `mesh` (not null). Returns false only when `path` cannot be opened as
// a file, or names a directory; then neither argument is touched. Numbers are read in
// the classic "C" syntax whatever the locale. Throws std::bad_alloc when memory runs
// out, with the mesh untouched.
bool ReadOutlineTable(OutlineList& outlines, PrismMesh* mesh, const std::string& path);

// What a line after the header turned out to be.
enum class TableLineKind : unsigned char {
  Empty,  // no character at all: an outline break
  Break,  // x, y or z cannot be read: an outline break
  Row,    // a data row, one corner
};

// The fields of a data row as read, before the defaults and the colour rules: a field
// that was not read holds MissingValue (group: 0).
struct TableRowFields {
  double x, y, z, z2;
  std::int32_t group;
  std::int32_t r1, g1, b1, r2, g2, b2;
};

// One line after the header, as the reader saw it; valid during the call only.
struct TableLine {
  std::int64_t number;  // counted from 1, the header being line 1
  TableLineKind kind;
  int fieldsRead;                // fields read before reading stopped, 0 to 11
  std::size_t stopOffset;        // where the text of the field that stopped reading begins
  std::string_view text;         // the whole line, without its line end
  const TableRowFields* fields;  // for a Row; null otherwise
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
