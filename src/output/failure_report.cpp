#include "output/failure_report.h"

#include <cstdio>

void ReportFailure(const std::string& subject, const std::string& what) {
  const std::string line = "outline-extrude: " + subject + ": " + what + "\n";
  std::fputs(line.c_str(), stderr);
}
