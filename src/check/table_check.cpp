/*
 * Gathers the reader's findings by line, then the outline check's over the points just read, into
 * one list in line order.
 */
#include "check/table_check.h"

#include "check/line_findings.h"
#include "check/outline_findings.h"
#include "input/outline_table_reader.h"

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <algorithm>

namespace outline_extrude::check {

bool CheckTable(const std::string& path, TableCheck& result) {
  result = TableCheck{};
  result.table = path;
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  OutlineList outlines;
  LineFindings lines;
  if (!ReadOutlineTable(outlines, mesh, path, lines)) return false;

  result.rows = static_cast<std::int64_t>(lines.RowLines().size());
  // This assignment replaces the whole list, so it has to come before any finding is appended.
  result.findings = lines.TakeFindings();
  if (outlines.empty()) {
    // The converter refuses such a table at its build stage.
    result.findings.push_back({1, Severity::Warning, "no-outline",
                               "the table holds no data row: outline-extrude fails on it"});
  }
  CheckOutlines(outlines, mesh->GetPoints(), lines, result);
  std::stable_sort(result.findings.begin(), result.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return true;
}

}  // namespace outline_extrude::check
