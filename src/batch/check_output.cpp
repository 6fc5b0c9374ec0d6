#include "batch/check_output.h"

#include <sstream>

namespace outline_extrude::batch {

bool IsWarningLine(const std::string& line) {
  const std::string marker = ": warning: ";
  const std::size_t markerAt = line.find(marker);
  if (markerAt == std::string::npos || markerAt == 0) return false;
  // The digits of the line number sit between the last ':' before the marker and it.
  const std::size_t colon = line.rfind(':', markerAt - 1);
  if (colon == std::string::npos || colon + 1 >= markerAt) return false;
  for (std::size_t i = colon + 1; i < markerAt; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
  }
  return true;
}

CheckReport ReadCheckOutput(const std::string& output, int exitStatus) {
  CheckReport report;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!IsWarningLine(line)) continue;
    ++report.warningCount;
    report.warnings.push_back(line);
  }
  if (exitStatus != 0 && exitStatus != 1) report.failedStatus = exitStatus;
  return report;
}

}  // namespace outline_extrude::batch
