#include "check/check_command.h"

#include "check/compiler_report.h"
#include "check/json_report.h"
#include "check/table_check.h"
#include "names/output_names.h"
#include "names/printable_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace outline_extrude::check {

namespace {

constexpr const char* CommandName = "outline-extrude-check";

constexpr const char* Usage =
    "usage: outline-extrude-check [--json] TABLE.csv...\n"
    "Reads each outline table as outline-extrude does and reports, line by line, how it is\n"
    "read and what its prisms will lack, as TABLE:LINE: warning: MESSAGE [CODE].\n"
    "  --json     one JSON object per table instead\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "Exit status: 0 no warning, 1 warnings, 2 a table cannot be opened or named, or\n"
    "standard output cannot be written.\n";

struct Arguments {
  bool json = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> tables;
  std::string unknownOption;  // the first one, if any
};

// Options may stand anywhere before "--"; everything after it is a table.
Arguments ParseArguments(int argc, const char* const argv[]) {
  Arguments arguments;
  bool optionsEnded = false;
  for (int k = 1; k < argc; ++k) {
    const std::string argument = argv[k];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      arguments.tables.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--json") {
      arguments.json = true;
    } else if (argument == "--help" || argument == "-h") {
      arguments.help = true;
    } else if (argument == "--version") {
      arguments.version = true;
    } else if (arguments.unknownOption.empty()) {
      arguments.unknownOption = argument;
    }
  }
  return arguments;
}

// "outline-extrude-check: SUBJECT: WHAT", one line.
void ReportProblem(std::FILE* err, const std::string& subject, const std::string& what) {
  const std::string line =
      std::string(CommandName) + ": " + PrintableText(subject) + ": " + what + "\n";
  std::fputs(line.c_str(), err);
}

// Writes `text` to `out` and flushes it. A lost report is no success: on failure, says
// so on `err` and returns false.
bool WriteStandardOutput(const std::string& text, std::FILE* out, std::FILE* err) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0) {
    return true;
  }
  const int error = errno;
  ReportProblem(err, "standard output", error != 0 ? std::strerror(error) : "write error");
  return false;
}

// Checks one table and prints its report; returns its exit status alone.
// `outputLost` is set when the report could not be written.
int CheckOneTable(const std::string& table, bool json, std::FILE* out, std::FILE* err,
                  bool& outputLost) {
  if (!HasTableName(table)) {
    ReportProblem(err, table, "not a table: the name does not end in .csv");
    return CheckUnusable;
  }
  TableCheck check;
  try {
    if (!CheckTable(table, check)) {
      ReportProblem(err, table, "cannot be opened (missing, unreadable or a directory)");
      return CheckUnusable;
    }
  } catch (const std::bad_alloc&) {
    ReportProblem(err, table, "out of memory");
    return CheckUnusable;
  }
  if (!WriteStandardOutput(json ? JsonReport(check) : CompilerReport(check), out, err)) {
    outputLost = true;
    return CheckUnusable;
  }
  return check.WarningCount() > 0 ? CheckWarned : CheckClean;
}

}  // namespace

int RunOutlineExtrudeCheck(int argc, const char* const argv[], std::FILE* out, std::FILE* err) {
  const Arguments arguments = ParseArguments(argc, argv);
  if (!arguments.unknownOption.empty()) {
    ReportProblem(err, arguments.unknownOption, "unknown option (see --help)");
    return CheckUnusable;
  }
  if (arguments.help) {
    return WriteStandardOutput(Usage, out, err) ? CheckClean : CheckUnusable;
  }
  if (arguments.version) {
    const std::string version = std::string(CommandName) + " " + OUTLINE_EXTRUDE_VERSION + "\n";
    return WriteStandardOutput(version, out, err) ? CheckClean : CheckUnusable;
  }
  if (arguments.tables.empty()) {
    std::fputs(Usage, err);
    return CheckUnusable;
  }
  int status = CheckClean;
  bool outputLost = false;
  // Once standard output is lost, the reports of the other tables would be lost too.
  for (std::size_t k = 0; k < arguments.tables.size() && !outputLost; ++k) {
    status =
        std::max(status, CheckOneTable(arguments.tables[k], arguments.json, out, err, outputLost));
  }
  return status;
}

}  // namespace outline_extrude::check
