// Line findings: the table walk of the check. Told of every line by the reader, it
// keeps the line of every data row and its plan position as read (before single
// precision), and collects the findings of single lines: lines that are no row, rows
// cut short, mixed separators, colours that fall back; and, once for the table, the
// forms of other exports: fields separated by white space, quoted fields, geometries.
#pragma once

#include "check/check_result.h"
#include "check/outline_geometry.h"
#include "input/outline_table_reader.h"

#include <cstdint>
#include <vector>

namespace outline_extrude::check {

class LineFindings : public TableLineObserver {
 public:
  void OnLine(const TableLine& line) override;

  // The line of each data row, in row order (row k holds bottom point 2k).
  const std::vector<std::int64_t>& RowLines() const { return rowLines_; }
  // The plan position of each data row as read, in double precision.
  const std::vector<Plan>& RowPlans() const { return rowPlans_; }
  // The findings of single lines, then those of the table.
  std::vector<Finding> TakeFindings();

 private:
  void CheckBreak(const TableLine& line);
  void CheckRow(const TableLine& line);
  void CheckSeparators(const TableLine& line);
  void CheckColours(const TableLine& line);
  void NoteExportForm(const TableLine& line);

  std::vector<std::int64_t> rowLines_;
  std::vector<Plan> rowPlans_;
  std::vector<Finding> findings_;
  bool outlineOpen_ = false;  // the line before was a data row
  // The first line of each export form, 0 while none is seen.
  std::int64_t whiteSpaceLine_ = 0;
  std::int64_t quotedLine_ = 0;
  std::int64_t geometryLine_ = 0;
};

}  // namespace outline_extrude::check
