#include "check/check_command.h"

#include "check/compiler_report.h"
#include "check/json_report.h"
#include "check/table_check.h"
#include "cli/command_line.h"
#include "cli/command_output.h"
#include "names/output_names.h"
#include "names/standard_descriptors.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace outline_extrude::check {

namespace {

constexpr const char* CommandName = "outline-extrude-check";

constexpr const char* Usage =
    "usage: outline-extrude-check [--json] TABLE.csv...\n"
    "Reads each outline table as outline-extrude does and reports, line by line, how it is\n"
    "read and what its prisms will lack, as TABLE:LINE[:COLUMN]: warning: MESSAGE [CODE].\n"
    "  --json     one JSON object per table instead (schema 1)\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "Exit status: 0 no warning, 1 warnings, 2 a table cannot be opened or named, or\n"
    "standard output cannot be written.\n";

// The options, in the order of Option.
enum Option : std::size_t { JsonOption, HelpOption, VersionOption };
constexpr cli::OptionRule Options[] = {{"json", 0}, {"help", 'h'}, {"version", 0}};

struct Arguments {
  bool json = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> tables;
};

Arguments ArgumentsOf(const cli::CommandLine& commandLine) {
  Arguments arguments;
  for (const cli::OptionUse& use : commandLine.options) {
    switch (use.option) {
      case JsonOption: arguments.json = true; break;
      case HelpOption: arguments.help = true; break;
      case VersionOption: arguments.version = true; break;
    }
  }
  arguments.tables = commandLine.operands;
  return arguments;
}

// "outline-extrude-check: SUBJECT: WHAT", one line.
void ReportProblem(std::FILE* err, const std::string& subject, const std::string& what) {
  cli::PrintMessage(err, CommandName, subject + ": " + what);
}

// Writes `text` to `out` and flushes it. A lost report is no success: on failure, says
// so on `err` and returns false.
bool WriteStandardOutput(const std::string& text, std::FILE* out, std::FILE* err) {
  int error = 0;
  if (cli::WriteAndFlush(out, text, error)) return true;
  ReportProblem(err, "standard output", error != 0 ? std::strerror(error) : "write error");
  return false;
}

// Says on `err`, and with `json` in an object of its own on `out`, why `table` is not
// checked; returns the status of an unusable table.
int Unusable(const std::string& table, const std::string& what, bool json, std::FILE* out,
             std::FILE* err, bool& outputLost) {
  ReportProblem(err, table, what);
  if (json && !WriteStandardOutput(JsonErrorReport(table, what), out, err)) outputLost = true;
  return CheckUnusable;
}

// Checks one table and prints its report; returns its exit status alone.
// `outputLost` is set when the report could not be written.
int CheckOneTable(const std::string& table, bool json, std::FILE* out, std::FILE* err,
                  bool& outputLost) {
  if (!HasTableName(table)) {
    return Unusable(table, "not a table: the name does not end in .csv", json, out, err,
                    outputLost);
  }
  TableCheck check;
  try {
    if (!CheckTable(table, check)) {
      return Unusable(
          table,
          "cannot be opened (missing, unreadable, a directory, a device, a named pipe or a socket)",
          json, out, err, outputLost);
    }
  } catch (const std::bad_alloc&) {
    return Unusable(table, "out of memory", json, out, err, outputLost);
  }
  if (!WriteStandardOutput(json ? JsonReport(check) : CompilerReport(check), out, err)) {
    outputLost = true;
    return CheckUnusable;
  }
  return check.WarningCount() > 0 ? CheckWarned : CheckClean;
}

}  // namespace

int RunOutlineExtrudeCheck(int argc, const char* const argv[], std::FILE* out, std::FILE* err) {
  // A table opened while descriptor 1 or 2 is closed would take the report meant for it.
  HoldClosedStandardDescriptors();
  const cli::CommandLine commandLine = cli::ReadCommandLine(
      argc, argv, {std::begin(Options), std::end(Options)}, cli::OperandPlace::Anywhere);
  if (!commandLine.error.empty()) {
    cli::PrintUsageError(err, CommandName, commandLine.error);
    return CheckUnusable;
  }
  const Arguments arguments = ArgumentsOf(commandLine);
  if (arguments.help) {
    return WriteStandardOutput(Usage, out, err) ? CheckClean : CheckUnusable;
  }
  if (arguments.version) {
    return WriteStandardOutput(cli::VersionText(CommandName), out, err) ? CheckClean
                                                                        : CheckUnusable;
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
