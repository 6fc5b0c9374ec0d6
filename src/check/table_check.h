// Table check: reads one outline table exactly as the converter does (the same reader,
// the same closing-row drop and cap clipper) and collects what the converter will do
// with each line and each outline that a user may not expect. Writes nothing; the
// reports in compiler form or JSON are made from its result elsewhere.
#pragma once

#include <vtkType.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class Severity : unsigned char { Warning, Note };

// One finding at one line of the table (the header is line 1).
struct Finding {
  std::int64_t line;
  Severity severity;
  const char* code;  // "unreadable-line", "incomplete-caps", ...
  std::string message;
};

enum class Orientation : unsigned char { Clockwise, CounterClockwise, Degenerate };
enum class CapState : unsigned char { Complete, Incomplete, None };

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

// Checks the table at `path` into `result`. False, with `result` holding only the path,
// when the table cannot be opened (as ReadOutlineTable). Throws std::bad_alloc when
// memory runs out.
bool CheckTable(const std::string& path, TableCheck& result);
