/*
 * Picks one table's warnings out of the checker's captured text by matching each line piece by
 * piece from its start, keeping those that pass in order.
 */
#include "batch/check_output.h"

#include "names/printable_text.h"

#include <sstream>

namespace outline_extrude::batch {

namespace {

// Moves `at` past a run of digits; false when there is none.
bool SkipDigits(const std::string& line, std::size_t& at) {
  const std::size_t start = at;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  return at > start;
}

}  // namespace

bool IsWarningLine(const std::string& line, const std::string& table) {
  const std::string printed = PrintableText(table) + ":";
  if (line.compare(0, printed.size(), printed) != 0) return false;
  std::size_t at = printed.size();
  if (!SkipDigits(line, at)) return false;  // the line number
  // A space after the colon means the marker starts here, as in "a.csv:12: warning: "; in
  // "a.csv:12:5: warning: " the 5 is a column to pass first.
  if (at < line.size() && line[at] == ':' && at + 1 < line.size() && line[at + 1] != ' ') {
    ++at;
    if (!SkipDigits(line, at)) return false;  // the column
  }
  const std::string marker = ": warning: ";
  // Here at is at most the line's length, so a line ending in its digits compares unequal and
  // nothing throws.
  return line.compare(at, marker.size(), marker) == 0;
}

CheckReport ReadCheckOutput(const std::string& output, int exitStatus, const std::string& table) {
  CheckReport report;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!IsWarningLine(line, table)) continue;
    ++report.warningCount;
    report.warnings.push_back(line);
  }
  // A checker killed by SIGKILL arrives from the job runner as 128 + 9 = 137; warnings already
  // read stay in the report.
  if (exitStatus != 0 && exitStatus != 1) report.failedStatus = exitStatus;
  return report;
}

}  // namespace outline_extrude::batch
