#include "output/failure_report.h"

#include "names/printable_text.h"

#include <unistd.h>
#include <vtk_loguru.h>

#include <cerrno>
#include <cstdio>

namespace outline_extrude {

void ReportFailure(const std::string& subject, const std::string& what) {
  // A name can hold any byte: escaped, it cannot drive the terminal or split the line.
  // Under the running program's name: the sheet's messages once came as the converter's.
  const std::string line = std::string(program_invocation_short_name) + ": " +
                           PrintableText(subject + ": " + what) + "\n";
  std::fputs(line.c_str(), stderr);
}

void PlainLibraryMessagesUnlessTerminal() {
  vtkloguru::g_colorlogtostderr = isatty(STDERR_FILENO) == 1;
}

}  // namespace outline_extrude
