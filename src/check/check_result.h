// Check result: what a table check found, the vocabulary of the checker's modules: the
// findings at lines of the table, each outline as the converter extrudes it, and the
// whole table's result that the reports are made from. Finds and prints nothing itself.
#pragma once

#include <vtkType.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace outline_extrude::check {

enum class Severity : unsigned char { Warning, Note };

// One finding at one line of the table (the header is line 1).
struct Finding {
  std::int64_t line;
  Severity severity;
  const char* code;  // "unreadable-line", "incomplete-caps", ...
  std::string message;
  std::size_t column = 0;  // the byte of the line where the field at fault begins,
                           // counted from 1; 0 when the finding is of no one field
};

enum class Orientation : unsigned char { Clockwise, CounterClockwise, Degenerate };
// Folded: caps whose triangles face both ways or cover more than the outline.
enum class CapState : unsigned char { Complete, Incomplete, None, Folded };

// One outline as the converter extrudes it.
struct OutlineCheck {
  std::int64_t firstLine;
  std::int64_t lastLine;
  std::size_t corners;  // after a closing row is dropped
  Orientation orientation;
  CapState caps;
  vtkIdType capTriangles;   // of both caps, as the clipper finds them
  vtkIdType wallTriangles;  // 0 for an outline passed over
};

// Everything known of one table after a check.
struct TableCheck {
  std::string table;  // the path as given
  std::int64_t rows = 0;
  std::vector<OutlineCheck> outlines;  // in table order
  std::vector<Finding> findings;       // sorted by line, stably

  std::size_t WarningCount() const;
  std::size_t CompletelyCappedCount() const;
};

}  // namespace outline_extrude::check
