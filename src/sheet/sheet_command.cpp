#include "sheet/sheet_command.h"

#include "cli/command_line.h"
#include "cli/command_output.h"
#include "names/output_names.h"
#include "names/printable_text.h"
#include "output/failure_report.h"
#include "output/run_interruption.h"
#include "sheet/contact_sheet.h"
#include "sheet/table_counts.h"
#include "sheet/view_thumbnails.h"

#include <vtkImageData.h>
#include <vtkSmartPointer.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace outline_extrude::sheet {
namespace {

constexpr const char* CommandName = "outline-extrude-sheet";

constexpr const char* Usage =
    "usage: outline-extrude-sheet -o DIR TABLE.csv...\n"
    "Makes a contact sheet of the 27 views of each converted table, DIR/NAME_sheet.jpg for\n"
    "NAME.csv: a block per turn about x, a row per turn about y, a column per turn about z,\n"
    "every view labelled, under the table's name and its outline and triangle counts.\n"
    "  -o, --output DIR  the folder for the sheets, made if missing\n"
    "  -h, --help        this text\n"
    "      --version     the version\n"
    "Exit status: 0 every table got its sheet, 1 a table got none, 2 a usage error.\n";

// The options, in the order of Option.
enum Option : std::size_t { OutputOption, HelpOption, VersionOption };
constexpr cli::OptionRule Options[] = {
    {"output", 'o', cli::OptionRule::NameValue}, {"help", 'h'}, {"version", 0}};

struct Arguments {
  std::string folder;
  bool help = false;
  bool version = false;
  std::vector<std::string> tables;
};

Arguments ArgumentsOf(const cli::CommandLine& commandLine) {
  Arguments arguments;
  for (const cli::OptionUse& use : commandLine.options) {
    switch (use.option) {
      case OutputOption: arguments.folder = use.value; break;
      case HelpOption: arguments.help = true; break;
      case VersionOption: arguments.version = true; break;
    }
  }
  arguments.tables = commandLine.operands;
  return arguments;
}

// "outline-extrude-sheet: SUBJECT: WHAT", one line.
void ReportProblem(std::FILE* err, const std::string& subject, const std::string& what) {
  cli::PrintMessage(err, CommandName, subject + ": " + what);
}

// "1 outline", "312 triangles".
std::string Counted(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What is wrong with the table's views, or empty when every one is there and fresh.
std::string ViewsProblem(const ViewsState& views) {
  const std::string ofAll = " of its " + std::to_string(ViewCount) + " views ";
  if (views.missing == ViewCount) return "it has no views: convert it first";
  if (views.missing > 0) {
    return std::to_string(views.missing) + ofAll + "are missing, the first " +
           PrintableText(views.firstMissing) + ": convert it again";
  }
  if (views.stale > 0) {
    return std::to_string(views.stale) + ofAll + "are older than the table, the first " +
           PrintableText(views.firstStale) + ": convert it again";
  }
  return "";
}

// Makes the sheets of one run, remembering which table each one was made from.
class SheetMaker {
 public:
  SheetMaker(const std::string& folder, std::FILE* out, std::FILE* err)
      : folder_(folder), out_(out), err_(err) {}

  // Makes the sheet of `table` and prints its name; returns SheetsMade or SomeSheetFailed.
  int Make(const std::string& table) {
    try {
      const std::optional<std::string> problem = MakeOrSayWhyNot(table);
      if (!problem) return SheetsMade;
      if (!problem->empty()) ReportProblem(err_, table, *problem);
    } catch (const std::bad_alloc&) {
      ReportProblem(err_, table, "out of memory");
    }
    return SomeSheetFailed;
  }

 private:
  // Nothing when the sheet is in place (or was already, from this very table); else why
  // not, or an empty text when that has had its line already.
  std::optional<std::string> MakeOrSayWhyNot(const std::string& table) {
    if (!HasTableName(table)) return "not a table: the name does not end in .csv";
    const std::string sheetName = SheetName(folder_, table);
    if (const std::string refusal = Refusal(table, sheetName); !refusal.empty()) return refusal;
    if (IsMadeAlready(table, sheetName)) return std::nullopt;  // named twice: made once
    return MakeSheet(table, sheetName);
  }

  // Why the table's views, or another table's sheet of this run, forbid a sheet; empty
  // when nothing does.
  std::string Refusal(const std::string& table, const std::string& sheetName) const {
    ViewsState views;
    if (!CheckViews(table, views)) return "cannot be opened (missing or a directory)";
    if (const std::string problem = ViewsProblem(views); !problem.empty()) return problem;
    const auto made = madeFrom_.find(sheetName);
    if (made == madeFrom_.end() || IsMadeAlready(table, sheetName)) return "";
    return "its sheet " + PrintableText(sheetName) + " was made from " +
           PrintableText(made->second) + " in this run and stays: give each a folder of its own";
  }

  bool IsMadeAlready(const std::string& table, const std::string& sheetName) const {
    const auto made = madeFrom_.find(sheetName);
    std::error_code error;
    return made != madeFrom_.end() && fs::equivalent(made->second, table, error);
  }

  // Counts the table, reads its views, composes and writes the sheet, and prints its
  // name; nothing when it is in place, else as MakeOrSayWhyNot.
  std::optional<std::string> MakeSheet(const std::string& table, const std::string& sheetName) {
    TableCounts counts;
    if (const int stage = CountTable(table, counts); stage != NoFailure) {
      return stage == ReadStage ? "cannot be opened (unreadable)" : StageMeaning(stage);
    }
    Thumbnails thumbnails;
    std::string failedView;
    if (!ReadThumbnails(table, thumbnails, failedView)) {
      return "its view " + PrintableText(failedView) + " cannot be read as a " +
             std::to_string(ImageWidth) + " x " + std::to_string(ImageHeight) +
             " JPEG picture: convert it again";
    }
    auto sheet = vtkSmartPointer<vtkImageData>::New();
    ComposeContactSheet(thumbnails, FittedTitle(table, CountsText(counts)), sheet);
    std::string failure;
    if (!WriteContactSheet(sheet, sheetName, failure)) {
      // A failed write was told twice, the second line adding nothing: an empty failure
      // has had its one line from the replacement file, which names the sheet.
      if (failure.empty()) return failure;
      return "its sheet " + PrintableText(sheetName) + " " + failure;
    }
    madeFrom_[sheetName] = table;
    // Flushed: a reader of the names sees each sheet once it is there. A failed write
    // is told once, at the end.
    int error = 0;
    cli::WriteAndFlush(out_, PrintableText(sheetName) + "\n", error);
    return std::nullopt;
  }

  static std::string CountsText(const TableCounts& counts) {
    return Counted(static_cast<long long>(counts.outlines), "outline", "outlines") + ", " +
           Counted(counts.triangles, "triangle", "triangles");
  }

  std::string folder_;
  std::FILE* out_;
  std::FILE* err_;
  std::map<std::string, std::string> madeFrom_;  // sheet name -> the table it shows
};

// True when the folder is there or could be made; otherwise says why.
bool MakeFolder(const std::string& folder, std::FILE* err) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return true;
  fs::create_directories(folder, error);
  if (!error) return true;
  ReportProblem(err, folder, "cannot make this folder for the sheets: " + error.message());
  return false;
}

// Prints `text` on `out`; SheetsMade when it got there, else SheetUsageError with a message.
int Printed(const std::string& text, std::FILE* out, std::FILE* err) {
  int error = 0;
  if (cli::WriteAndFlush(out, text, error)) return SheetsMade;
  ReportProblem(err, "standard output", "cannot be written");
  return SheetUsageError;
}

}  // namespace

int RunOutlineExtrudeSheet(int argc, const char* const argv[], std::FILE* out, std::FILE* err) {
  // The library's message of a view too large for memory came with colour codes.
  PlainLibraryMessagesUnlessTerminal();
  const cli::CommandLine commandLine = cli::ReadCommandLine(
      argc, argv, {std::begin(Options), std::end(Options)}, cli::OperandPlace::Anywhere);
  if (!commandLine.error.empty()) {
    cli::PrintUsageError(err, CommandName, commandLine.error);
    return SheetUsageError;
  }
  const Arguments arguments = ArgumentsOf(commandLine);
  if (arguments.help) return Printed(Usage, out, err);
  if (arguments.version) return Printed(cli::VersionText(CommandName), out, err);
  if (arguments.tables.empty()) {
    std::fputs(Usage, err);
    return SheetUsageError;
  }
  if (arguments.folder.empty()) {
    cli::PrintUsageError(err, CommandName, "no folder named for the sheets with -o");
    return SheetUsageError;
  }
  if (!MakeFolder(arguments.folder, err)) return SomeSheetFailed;

  // A signal removes the temporary file of the sheet being written.
  const RunInterruptionGuard interruptions;
  SheetMaker maker(arguments.folder, out, err);
  int status = SheetsMade;
  for (const std::string& table : arguments.tables) status = std::max(status, maker.Make(table));
  return std::max(status, Printed("", out, err));
}

}  // namespace outline_extrude::sheet
