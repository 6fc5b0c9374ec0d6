/*
 * Turns the command-line arguments into a BatchOptions value, or into one line saying why they are
 * refused. cli::TakeOptions walks the arguments by the Options table and hands each option to
 * TakeOption, which fills the settings; the operands it returns become the paths. Rules about
 * combinations are tested only once everything is read, so the order of the options does not
 * matter to them.
 */
#include "batch/batch_options.h"

#include "cli/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>

namespace outline_extrude::batch {

namespace {

// A whole decimal number from 1 to 4096; none for anything else.
std::optional<int> JobCount(const std::string& text) {
  // strtol alone would accept " 4", "+4" and "4x", so anything but digits is refused first. The
  // empty text needs its own test, since a search in it finds no wrong character.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  // strtol sets errno on overflow but never clears it; an old error left there would refuse a good
  // number.
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  // "0" and "4097" fail the range, and a number too long for a long fails by errno. What remains,
  // such as 7 from "007", fits an int.
  if (errno != 0 || value < 1 || value > 4096) return std::nullopt;
  return static_cast<int>(value);
}

// The options, in the order of Option.
enum Option : std::size_t {
  JobsOption,
  RecursiveOption,
  SkipDoneOption,
  FailedOption,
  Failed0Option,
  NoCheckOption,
  StrictOption,
  ReportOption,
  ConverterOption,
  CheckerOption,
  HelpOption,
  VersionOption,
};
// A row's place here is the number TakeOption switches on, so a new option needs its row and its
// enumerator at the same place. A 0 stands where there is no short letter.
constexpr cli::OptionRule Options[] = {
    {"jobs", 'j', cli::OptionRule::AnyValue},
    {"recursive", 'r'},
    {"skip-done", 0},
    {"failed", 0, cli::OptionRule::NameValue},
    {"failed0", 0, cli::OptionRule::NameValue},
    {"no-check", 0},
    {"strict", 0},
    {"report", 0, cli::OptionRule::NameValue},
    {"converter", 0, cli::OptionRule::NameValue},
    {"checker", 0, cli::OptionRule::NameValue},
    {"help", 'h'},
    {"version", 0},
};

ParsedOptions Failure(const std::string& error) { return {std::nullopt, error}; }

// Takes one option into `options`; the reason it is refused, or empty.
std::string TakeOption(const cli::OptionUse& use, BatchOptions& options) {
  // A repeated option overwrites the earlier value, so "-j 2 -j 8" leaves 8; the failed list is
  // the exception.
  switch (use.option) {
    case JobsOption: {
      const std::optional<int> jobs = JobCount(use.value);
      if (!jobs) return use.spelling + " needs a number from 1 to 4096, not '" + use.value + "'";
      options.jobs = *jobs;
      break;
    }
    case RecursiveOption: options.recursive = true; break;
    case SkipDoneOption: options.skipDone = true; break;
    case FailedOption:
    case Failed0Option:
      // Both spellings fill the same list, so "--failed a --failed0 b" is refused rather than
      // letting b silently replace a.
      if (!options.failedList.path.empty()) return "give one --failed or --failed0 list";
      options.failedList = {use.value, use.option == Failed0Option};
      break;
    case NoCheckOption: options.check = false; break;
    case StrictOption: options.strict = true; break;
    case ReportOption: options.reportFolder = use.value; break;
    case ConverterOption: options.converter = use.value; break;
    case CheckerOption: options.checker = use.value; break;
    case HelpOption: options.help = true; break;
    case VersionOption: options.version = true; break;
  }
  return "";
}

}  // namespace

ParsedOptions ParseBatchOptions(const std::vector<std::string>& arguments) {
  BatchOptions options;
  std::string error;
  options.paths = cli::TakeOptions(
      arguments, {std::begin(Options), std::end(Options)}, cli::OperandPlace::Anywhere,
      [&options](const cli::OptionUse& use) { return TakeOption(use, options); }, error);
  if (!error.empty()) return Failure(error);
  if (options.strict && !options.check) return Failure("--strict needs the check: drop --no-check");
  // Help and version excuse missing paths only: "--help --strict --no-check" has already been
  // refused above.
  if (options.paths.empty() && !options.help && !options.version) {
    return Failure("no table or folder named");
  }
  return {options, ""};
}

std::string BatchUsage() {
  // Written by hand, apart from the Options table and the exit statuses, so a change to either
  // must be repeated here. 129, 130 and 143 are 128 plus the signal numbers 1, 2 and 15.
  return "usage: outline-extrude-batch [OPTIONS] PATH...\n"
         "Converts every table named, and every *.csv table in every folder named, with\n"
         "one outline-extrude process per table.\n"
         "\n"
         "  -j, --jobs N          convert N tables at once (default: one per core)\n"
         "  -r, --recursive       look for tables in sub-folders too\n"
         "      --skip-done       skip tables whose 58 outputs are newer than the table\n"
         "      --failed FILE     write the paths of the failed tables to FILE, one a line\n"
         "      --failed0 FILE    the same, each path ended by a NUL byte (for xargs -0)\n"
         "      --no-check        do not run outline-extrude-check on the tables\n"
         "      --strict          do not convert a table the check warns about; it fails\n"
         "      --report DIR      keep DIR/index.html, a page of the batch's results with\n"
         "                        a contact sheet of each converted table, up to date\n"
         "      --converter PROG  convert with PROG instead of outline-extrude\n"
         "      --checker PROG    check with PROG instead of outline-extrude-check\n"
         "  -h, --help            print this help and exit\n"
         "      --version         print the version and exit\n"
         "\n"
         "Exit status: 0 when every table was converted or skipped, 1 when any failed,\n"
         "2 for a usage error, a batch that could not begin or go on (no display, a\n"
         "converter that could not start) or a failed write to standard output, 129, 130\n"
         "or 143 when stopped by SIGHUP, SIGINT or SIGTERM.\n";
}

}  // namespace outline_extrude::batch
