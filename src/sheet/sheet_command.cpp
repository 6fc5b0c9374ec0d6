#include "sheet/sheet_command.h"

#include "names/output_names.h"
#include "names/printable_text.h"
#include "output/run_interruption.h"
#include "sheet/contact_sheet.h"
#include "sheet/table_counts.h"
#include "sheet/view_thumbnails.h"

#include <vtkImageData.h>
#include <vtkSmartPointer.h>

#include <getopt.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <new>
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

struct Arguments {
  std::string folder;
  bool help = false;
  bool version = false;
  std::vector<std::string> tables;
};

// "outline-extrude-sheet: SUBJECT: WHAT", one line.
void ReportProblem(std::FILE* err, const std::string& subject, const std::string& what) {
  const std::string line =
      std::string(CommandName) + ": " + PrintableText(subject) + ": " + what + "\n";
  std::fputs(line.c_str(), err);
}

// Reads the options wherever they stand before "--". False, with the message printed,
// on an unknown option or one without its folder.
bool ParseArguments(int argc, const char* const argv[], Arguments& arguments, std::FILE* err) {
  enum : int { VersionOption = 256 };
  static constexpr option Options[] = {{"output", required_argument, nullptr, 'o'},
                                       {"help", no_argument, nullptr, 'h'},
                                       {"version", no_argument, nullptr, VersionOption},
                                       {nullptr, 0, nullptr, 0}};
  // getopt_long reorders these pointers, never the strings, to take options after tables.
  std::vector<char*> words;
  for (int k = 0; k < argc; ++k) words.push_back(const_cast<char*>(argv[k]));
  words.push_back(nullptr);
  opterr = 0;  // the messages are ours
  optind = 0;  // start afresh, also for a second run in one process
  for (;;) {
    const int found = getopt_long(argc, words.data(), ":o:h", Options, nullptr);
    if (found == -1) break;
    switch (found) {
      case 'o': arguments.folder = optarg; break;
      case 'h': arguments.help = true; break;
      case VersionOption: arguments.version = true; break;
      case ':': ReportProblem(err, words[optind - 1], "needs a folder (see --help)"); return false;
      default: {
        const std::string option = optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                               : std::string(words[optind - 1]);
        ReportProblem(err, option, "unknown option (see --help)");
        return false;
      }
    }
  }
  arguments.tables.assign(words.begin() + optind, words.begin() + argc);
  return true;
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
      const std::string problem = MakeOrSayWhyNot(table);
      if (problem.empty()) return SheetsMade;
      ReportProblem(err_, table, problem);
    } catch (const std::bad_alloc&) {
      ReportProblem(err_, table, "out of memory");
    }
    return SomeSheetFailed;
  }

 private:
  // Empty when the sheet is in place (or was already, from this very table).
  std::string MakeOrSayWhyNot(const std::string& table) {
    if (!HasTableName(table)) return "not a table: the name does not end in .csv";
    const std::string sheetName = SheetName(folder_, table);
    if (const std::string refusal = Refusal(table, sheetName); !refusal.empty()) return refusal;
    if (IsMadeAlready(table, sheetName)) return "";  // named twice: made once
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
  // name; empty when it is in place, else why not.
  std::string MakeSheet(const std::string& table, const std::string& sheetName) {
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
    ComposeContactSheet(thumbnails, Title(table, counts), sheet);
    std::string failure;
    if (!WriteContactSheet(sheet, sheetName, failure)) {
      // An empty failure has had its line from the replacement file, which names the sheet.
      return "its sheet " + PrintableText(sheetName) + " " +
             (failure.empty() ? "was not written" : failure);
    }
    madeFrom_[sheetName] = table;
    std::fputs((PrintableText(sheetName) + "\n").c_str(), out_);
    std::fflush(out_);  // a reader of the names sees each sheet once it is there
    return "";
  }

  static std::string Title(const std::string& table, const TableCounts& counts) {
    return table + ": " + Counted(static_cast<long long>(counts.outlines), "outline", "outlines") +
           ", " + Counted(counts.triangles, "triangle", "triangles");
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
  std::fputs(text.c_str(), out);
  if (std::fflush(out) == 0 && !std::ferror(out)) return SheetsMade;
  ReportProblem(err, "standard output", "cannot be written");
  return SheetUsageError;
}

}  // namespace

int RunOutlineExtrudeSheet(int argc, const char* const argv[], std::FILE* out, std::FILE* err) {
  Arguments arguments;
  if (!ParseArguments(argc, argv, arguments, err)) return SheetUsageError;
  if (arguments.help) return Printed(Usage, out, err);
  if (arguments.version) {
    return Printed(std::string(CommandName) + " " + OUTLINE_EXTRUDE_VERSION + "\n", out, err);
  }
  if (arguments.tables.empty()) {
    std::fputs(Usage, err);
    return SheetUsageError;
  }
  if (arguments.folder.empty()) {
    ReportProblem(err, "-o", "no folder named for the sheets (see --help)");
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
