/*
 * Builds the report as one string, with the totals line last even when there are no findings.
 * Messages and codes go in as they are, so they must hold no line break.
 */
#include "check/compiler_report.h"

#include "names/printable_text.h"

namespace outline_extrude::check {

namespace {

// Only 1 takes the singular: 0 gives "0 rows".
std::string Counted(std::size_t count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace

std::string CompilerReport(const TableCheck& check) {
  // Escaped, so that every finding stays on its one line.
  const std::string table = PrintableText(check.table);
  std::string report;
  for (const Finding& finding : check.findings) {
    const std::string column =
        finding.column > 0 ? ":" + std::to_string(finding.column) : std::string();
    report += table + ":" + std::to_string(finding.line) + column + ": " +
              (finding.severity == Severity::Warning ? "warning: " : "note: ") + finding.message +
              " [" + finding.code + "]\n";
  }
  report += table + ": " + Counted(static_cast<std::size_t>(check.rows), "row", "rows") + ", " +
            Counted(check.outlines.size(), "outline", "outlines") + ", " +
            std::to_string(check.CompletelyCappedCount()) + " capped completely, " +
            Counted(check.WarningCount(), "warning", "warnings") + "\n";
  return report;
}

}  // namespace outline_extrude::check
