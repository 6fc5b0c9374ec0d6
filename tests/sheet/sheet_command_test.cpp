// The outline-extrude-sheet command: each converted table gets its sheet in the named
// folder and nothing appears beside the tables; a table whose views are missing, stale
// or unreadable, or that cannot be read, gets a one-line message and no sheet, its
// earlier sheet stays, and the others still get theirs; two tables of one file name
// never share a sheet; usage errors, a failed standard output, escaped names; and the
// built command runs without a display.
#include "sheet/sheet_command.h"

#include "sheet/sheet_layout.h"
#include "sheet/view_thumbnails.h"

#include "support/address_sanitizer.h"
#include "support/command_run.h"
#include "support/file_contents.h"
#include "support/read_back.h"
#include "support/run_program.h"
#include "support/scoped_process_state.h"
#include "support/scratch_directory.h"
#include "support/synthetic_views.h"

#include <gtest/gtest.h>

#include <vtkImageData.h>
#include <vtkJPEGReader.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace outline_extrude::sheet {
namespace {

// Hands the command's own function to RunCommand and returns its status and captured streams.
// Tests that need the built executable, with its own environment or limits, start it through
// RunningProgram instead. `out` replaces the stream for standard output, which one test uses to
// make writing fail.
CommandRun RunSheet(const std::vector<std::string>& arguments, std::FILE* out = nullptr) {
  return RunCommand(RunOutlineExtrudeSheet, "outline-extrude-sheet", arguments, out);
}

// Every name below `folder`, files and folders.
std::set<std::string> Tree(const fs::path& folder) {
  // A set makes the comparison independent of the order in which the directory is walked, which is
  // unspecified. Names are kept relative, so a scratch folder's own path does not enter into it. A
  // missing `folder` throws, since the iterator is given no error code.
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.insert(fs::relative(entry.path(), folder).string());
  }
  return names;
}

// A scratch folder with one converted table (synthetic views) written for all the
// tests, copied to where a test wants its tables.
class SheetCommandTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    converted_ = new ScratchDirectory("sheet_command_converted_");
    // The stream is a temporary, closed at the end of this statement, so the table is complete and
    // has its final time before the views are written. The command refuses views older than their
    // table, so this order matters. The outline is a unit square from z 0 to 1.
    std::ofstream(converted_->File("t.csv")) << "x,y,z,z2\n0,0,0,1\n0,1,0,1\n1,1,0,1\n1,0,0,1\n";
    ASSERT_TRUE(WriteSyntheticViews(converted_->File("t.csv")));
  }
  static void TearDownTestSuite() { delete converted_; }

  // A converted table at `relativePath` in the scratch folder; returns its path.
  std::string ConvertedTable(const std::string& relativePath) const {
    const std::string table = folder_.File(relativePath);
    // `relativePath` may name folders that do not exist yet, as "maps/first.csv" does.
    fs::create_directories(fs::path(table).parent_path());
    CopyConvertedTable(converted_->File("t.csv"), table);
    return table;
  }

  // Shared by the whole suite: made in SetUpTestSuite, deleted in TearDownTestSuite. Tests spoil
  // their own copies from ConvertedTable and must leave this one unchanged, or later tests would
  // start from a spoiled table.
  static ScratchDirectory* converted_;
  // GoogleTest builds a new fixture object for each test, so tests do not see each other's tables
  // or sheets.
  const ScratchDirectory folder_{"sheet_command_"};
  // Initialised from `folder_`, so it must stay declared after it. This is just a path: the folder
  // is left for the command to make, except where a test makes it beforehand.
  const std::string sheets_ = folder_.File("sheets");
};

ScratchDirectory* SheetCommandTest::converted_ = nullptr;

// True when the pixel in the middle of `box` of the sheet (rows from the top) is within
// what JPEG changes of `colour`.
bool NearAtMiddle(vtkImageData* sheet, const PixelBox& box, const RgbColour& colour) {
  // The image keeps its bottom row first, so row r from the top is stored at SheetHeight - 1 - r.
  // A 10 x 10 box at left 0, top 0 is sampled at column 5 and stored row SheetHeight - 6.
  const auto* pixel = static_cast<unsigned char*>(sheet->GetScalarPointer(
      box.left + box.width / 2, SheetHeight - 1 - box.top - box.height / 2, 0));
  for (int channel = 0; channel < 3; ++channel) {
    // Each channel is held to the limit separately. Against an expected 200, a stored 208 still
    // passes and 209 does not.
    if (std::abs(pixel[channel] - colour[channel]) > 8) return false;
  }
  return true;
}

TEST_F(SheetCommandTest, EachTableGetsItsSheetInTheNamedFolderAndNothingBesideIt) {
  const std::string first = ConvertedTable("maps/first.csv");
  const std::string second = ConvertedTable("maps/second.csv");
  // Taken after both tables are converted and before the run, so any name added or removed beside
  // the tables shows in the later comparison.
  const std::set<std::string> before = Tree(folder_.File("maps"));
  const std::string sheets = folder_.File("new/sheets");  // made, parents too

  const CommandRun run = RunSheet({first, second, "-o", sheets});  // options may follow

  EXPECT_EQ(run.status, SheetsMade);
  EXPECT_EQ(run.err, "");
  // One path per line, in the order in which the tables were named.
  EXPECT_EQ(run.out, sheets + "/first_sheet.jpg\n" + sheets + "/second_sheet.jpg\n");
  EXPECT_EQ(Tree(folder_.File("maps")), before);
  EXPECT_EQ(Tree(sheets), (std::set<std::string>{"first_sheet.jpg", "second_sheet.jpg"}));
  const auto sheet = ReadBack<vtkJPEGReader>(sheets + "/second_sheet.jpg");
  ASSERT_EQ(sheet->GetDimensions()[0], SheetWidth);
  ASSERT_EQ(sheet->GetDimensions()[1], SheetHeight);
  for (int x = 0; x < AngleCount; ++x) {
    for (int y = 0; y < AngleCount; ++y) {
      for (int z = 0; z < AngleCount; ++z) {
        SCOPED_TRACE("view " + std::to_string(ViewIndex(x, y, z)));
        const PixelBox cell = ThumbnailBox(x, y, z);
        // Thumbnails are views shrunk by ViewShrinkFactor, so the marker shrinks with them.
        // Looking for it at the cell's top left shows that the picture is not flipped, which the
        // colour at the cell's middle could not tell.
        constexpr int Marker = SyntheticMarkerSize / ViewShrinkFactor;
        EXPECT_TRUE(NearAtMiddle(sheet, cell, SyntheticViewColour(ViewIndex(x, y, z))));
        EXPECT_TRUE(
            NearAtMiddle(sheet, {cell.left, cell.top, Marker, Marker}, SyntheticMarkerColour));
      }
    }
  }
}

TEST_F(SheetCommandTest, RefusedTablesGetALineAndNoSheetAndTheOthersGetTheirs) {
  // Each case damages its own converted table. The expected message is a function because it can
  // quote paths, and those are known only once the loop below has made the table.
  const struct {
    const char* name;
    std::function<void(const std::string& table)> spoil;
    std::function<std::string(const std::string& table)> message;
  } cases[] = {
      {"NoViews",
       [](const std::string& table) {
         for (const auto& view : ViewPictureNames(table)) fs::remove(view);
       },
       [](const std::string&) { return std::string("it has no views: convert it first"); }},
      {"MissingView", [](const std::string& table) { fs::remove(ViewPictureNames(table)[4]); },
       [](const std::string& table) {
         return "1 of its 27 views are missing, the first " + ViewPictureNames(table)[4] +
                ": convert it again";
       }},
      {"StaleView",
       [](const std::string& table) {
         // Set relative to the table's own time, so this one view is a second too old whatever
         // times the copies were given.
         fs::last_write_time(ViewPictureNames(table)[9],
                             fs::last_write_time(table) - std::chrono::seconds(1));
       },
       [](const std::string& table) {
         return "1 of its 27 views are older than the table, the first " +
                ViewPictureNames(table)[9] + ": convert it again";
       }},
      {"TableEditedAfterConverting",
       [](const std::string& table) {
         // A table time one minute ahead makes all 27 views older at once, so the first one
         // reported is index 0.
         fs::last_write_time(table, fs::file_time_type::clock::now() + std::chrono::minutes(1));
       },
       [](const std::string& table) {
         return "27 of its 27 views are older than the table, the first " +
                ViewPictureNames(table)[0] + ": convert it again";
       }},
      {"CutView",
       [](const std::string& table) { fs::resize_file(ViewPictureNames(table)[26], 1000); },
       [](const std::string& table) {
         // Cutting the file also renews its modification time, so the view does not count as stale
         // and the refusal comes from reading the picture.
         return "its view " + ViewPictureNames(table)[26] +
                " cannot be read as a 1200 x 800 JPEG picture: convert it again";
       }},
      {"NoOutline",
       [](const std::string& table) {
         // Rewriting the table would make it newer than its views, and it would be refused as
         // stale. Putting the old time back lets the run get as far as finding no outline.
         const auto time = fs::last_write_time(table);
         std::ofstream(table) << "x,y,z\n";
         fs::last_write_time(table, time);
       },
       [](const std::string&) { return std::string("no outline could be built"); }},
      {"NoTable", [](const std::string& table) { fs::remove(table); },
       [](const std::string&) { return std::string("cannot be opened (missing or a directory)"); }},
  };
  const std::string good = ConvertedTable("good.csv");
  std::vector<std::string> arguments = {"-o", sheets_, good};
  std::string expectedErr;
  // The earlier sheets are planted before the command runs, and an ofstream does not create
  // missing folders.
  fs::create_directory(sheets_);
  for (const auto& refusal : cases) {
    const std::string table = ConvertedTable(std::string(refusal.name) + ".csv");
    std::ofstream(sheets_ + "/" + refusal.name + "_sheet.jpg") << "earlier";
    refusal.spoil(table);
    arguments.push_back(table);
    // Built up in argument order, because the whole error stream is compared at once and the
    // messages must come in that order.
    expectedErr += "outline-extrude-sheet: " + table + ": " + refusal.message(table) + "\n";
  }
  // This file is not created. The expected message is about its name, so the ending has to be
  // checked before any attempt to open it.
  arguments.push_back(folder_.File("notes.txt"));
  expectedErr += "outline-extrude-sheet: " + folder_.File("notes.txt") +
                 ": not a table: the name does not end in .csv\n";

  const CommandRun run = RunSheet(arguments);

  EXPECT_EQ(run.status, SomeSheetFailed);
  EXPECT_EQ(run.err, expectedErr);
  EXPECT_EQ(run.out, sheets_ + "/good_sheet.jpg\n");
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    EXPECT_EQ(ReadFile(sheets_ + "/" + refusal.name + "_sheet.jpg"), "earlier");
  }
  // Seven planted sheets and good_sheet.jpg make eight names. The refused notes.txt adds none.
  EXPECT_EQ(Tree(sheets_).size(), std::size(cases) + 1);  // no temporary file left
}

TEST_F(SheetCommandTest, TwoTablesOfOneFileNameNeverShareASheet) {
  const std::string first = ConvertedTable("a/site.csv");
  const std::string second = ConvertedTable("b/site.csv");
  // This run leaves a sheet on disk. The next run may make that sheet again, as its output shows,
  // so a clash counts only between tables of the same run.
  ASSERT_EQ(RunSheet({"-o", sheets_, first}).status, SheetsMade);
  const std::string firstSheet = ReadFile(sheets_ + "/site_sheet.jpg");

  // Both tables are called site.csv, so both lead to site_sheet.jpg. The first one named keeps it,
  // the second is refused, and the third argument repeats the first without an error.
  const CommandRun run = RunSheet({"-o", sheets_, first, second, first});

  EXPECT_EQ(run.status, SomeSheetFailed);
  EXPECT_EQ(run.out, sheets_ + "/site_sheet.jpg\n");  // the table named twice: made once
  EXPECT_EQ(run.err, "outline-extrude-sheet: " + second + ": its sheet " + sheets_ +
                         "/site_sheet.jpg was made from " + first +
                         " in this run and stays: give each a folder of its own\n");
  EXPECT_EQ(ReadFile(sheets_ + "/site_sheet.jpg"), firstSheet);
}

TEST_F(SheetCommandTest, UsageErrorsMakeNothing) {
  // The table is not created, so these cases also show that usage is judged before any table is
  // opened.
  const std::string table = folder_.File("t.csv");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"NoArgument", {}, SheetUsageError, "", "usage: outline-extrude-sheet -o DIR TABLE.csv..."},
      {"NoFolder",
       {table},
       SheetUsageError,
       "",
       "outline-extrude-sheet: no folder named for the sheets with -o (see --help)\n"},
      {"EmptyFolder",
       {"-o", "", table},
       SheetUsageError,
       "",
       "outline-extrude-sheet: -o needs a value (see --help)\n"},
      {"FolderOptionLast",
       {table, "-o"},
       SheetUsageError,
       "",
       "outline-extrude-sheet: -o needs a value (see --help)\n"},
      {"LongFolderOptionLast",
       {table, "--output"},
       SheetUsageError,
       "",
       "outline-extrude-sheet: --output needs a value (see --help)\n"},
      {"UnknownShortOption",
       {"-o", sheets_, "-q", table},
       SheetUsageError,
       "",
       "outline-extrude-sheet: unknown option -q (see --help)\n"},
      {"UnknownLongOption",
       {"-o", sheets_, "--beside", table},
       SheetUsageError,
       "",
       "outline-extrude-sheet: unknown option --beside (see --help)\n"},
      {"Help",
       {"--help", table},
       SheetsMade,
       "usage: outline-extrude-sheet -o DIR TABLE.csv...\n",
       ""},
      {"ShortHelp", {"-h"}, SheetsMade, "usage: outline-extrude-sheet", ""},
      {"Version", {"--version"}, SheetsMade, "outline-extrude-sheet 0.1.0\n", ""},
  };
  for (const auto& usage : cases) {
    SCOPED_TRACE(usage.name);
    const CommandRun run = RunSheet(usage.arguments);
    EXPECT_EQ(run.status, usage.status);
    // The start of each stream; all of it when nothing is expected.
    EXPECT_EQ(usage.out.empty() ? run.out : run.out.substr(0, usage.out.size()), usage.out);
    EXPECT_EQ(usage.err.empty() ? run.err : run.err.substr(0, usage.err.size()), usage.err);
    // Several cases name a valid folder before the bad option, so the command must finish reading
    // its options before it makes the folder.
    EXPECT_FALSE(fs::exists(sheets_));
  }
}

TEST_F(SheetCommandTest, EverythingAfterDoubleDashIsATable) {
  // Without the double dash, this name would be read as an option because of its leading dash.
  ConvertedTable("-o.csv");
  const fs::path workingFolder = fs::current_path();
  // The table has to be given by its bare name, since a path with the folder in front would not
  // begin with a dash. The working folder belongs to the whole process, so it is put back before
  // the expectations.
  fs::current_path(folder_.Path());
  const CommandRun run = RunSheet({"--output=sheets", "--", "-o.csv"});
  fs::current_path(workingFolder);
  EXPECT_EQ(run.status, SheetsMade);
  // The folder is printed as it was given, relative, and not as a full path.
  EXPECT_EQ(run.out, "sheets/-o_sheet.jpg\n");
  EXPECT_TRUE(fs::is_regular_file(sheets_ + "/-o_sheet.jpg"));
}

TEST_F(SheetCommandTest, FailedWriteToStandardOutputIsAUsageStatus) {
  const std::string table = ConvertedTable("t.csv");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"-o", sheets_, table}}) {
    SCOPED_TRACE(arguments[0]);
    // On Linux, /dev/full accepts being opened but fails writes with "no space left". Output held
    // in a stdio buffer may meet that error only when flushed, so the command has to check for it
    // then too.
    const CommandRun run = RunSheet(arguments, std::fopen("/dev/full", "w"));
    EXPECT_EQ(run.status, SheetUsageError);
    EXPECT_EQ(run.err, "outline-extrude-sheet: standard output: cannot be written\n");
  }
  EXPECT_TRUE(fs::is_regular_file(sheets_ + "/t_sheet.jpg"));  // made all the same
}

TEST_F(SheetCommandTest, NamesInMessagesAreEscapedOnOneLine) {
  // The file does not exist, which is enough to get a message containing its name. The newline and
  // the escape byte must appear as \x0a and \x1b, while "[31m" is printable and stays as it is.
  const std::string table = folder_.File("new\nline\x1b[31m.csv");
  const CommandRun run = RunSheet({"-o", sheets_, table});
  EXPECT_EQ(run.status, SomeSheetFailed);
  EXPECT_EQ(run.err, "outline-extrude-sheet: " + folder_.File("new\\x0aline\\x1b[31m.csv") +
                         ": cannot be opened (missing or a directory)\n");
}

TEST_F(SheetCommandTest, FolderThatCannotBeMadeFailsEveryTable) {
  const std::string table = ConvertedTable("t.csv");
  // An ordinary file stands where a parent folder is needed, so the system reports "Not a
  // directory". The expected line names the sheets' folder and not the table.
  std::ofstream(folder_.File("file")) << "not a folder";
  const CommandRun run = RunSheet({"-o", folder_.File("file/sheets"), table});
  EXPECT_EQ(run.status, SomeSheetFailed);
  EXPECT_EQ(run.err, "outline-extrude-sheet: " + folder_.File("file/sheets") +
                         ": cannot make this folder for the sheets: Not a directory\n");
  EXPECT_EQ(run.out, "");
}

TEST_F(SheetCommandTest, BuiltCommandRunsWithoutADisplay) {
  const std::string table = ConvertedTable("t.csv");
  ProgramRun withoutDisplay;
  withoutDisplay.display = "";  // DISPLAY unset
  // Runs the real executable in a process of its own, so its start-up and linking are covered too,
  // which RunSheet does not do.
  RunningProgram program(OUTLINE_EXTRUDE_SHEET_EXECUTABLE, {"-o", sheets_, table}, withoutDisplay);
  const ProgramResult result = program.Wait(std::chrono::seconds(60));
  EXPECT_EQ(result.exitStatus, SheetsMade);
  EXPECT_EQ(result.standardError, "");
  const auto sheet = ReadBack<vtkJPEGReader>(sheets_ + "/t_sheet.jpg");
  EXPECT_EQ(sheet->GetDimensions()[0], SheetWidth);
}

// Rewrites the picture size in the frame header (SOFn) of the JPEG file at `path`,
// leaving every other byte as it was.
void ClaimPictureSize(const std::string& path, int width, int height) {
  // A JPEG file is a chain of segments: 0xff, a marker byte, a two-byte length with the high byte
  // first, then the data. The function walks the chain to the frame header and overwrites four
  // bytes, so the file keeps its length.
  std::string bytes = ReadFile(path);
  const auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  // Starts after the two-byte start-of-image marker. A length counts its own two bytes but not the
  // marker's, hence the extra 2: a segment at 2 with length bytes 0 and 16 leads to 2 + 2 + 16 =
  // 20. The bound keeps the bytes up to at + 8 inside the file.
  for (std::size_t at = 2; at + 9 < bytes.size();
       at += 2 + byteAt(at + 2) * 256u + byteAt(at + 3)) {
    ASSERT_EQ(byteAt(at), 0xff) << "no marker at " << at;
    // 0xc0 to 0xc2 are the baseline, extended sequential and progressive frame headers. For other
    // segments, `continue` still runs the loop's step and moves to the next one.
    if (byteAt(at + 1) < 0xc0 || byteAt(at + 1) > 0xc2) continue;
    // The marker, the length and one precision byte take offsets 0 to 4, then come height and
    // width, high byte first. For 60000, which is 0xea60, the bytes are 0xea and 0x60.
    bytes[at + 5] = static_cast<char>(height >> 8);
    bytes[at + 6] = static_cast<char>(height & 0xff);
    bytes[at + 7] = static_cast<char>(width >> 8);
    bytes[at + 8] = static_cast<char>(width & 0xff);
    std::ofstream(path, std::ios::binary) << bytes;
    return;
  }
  FAIL() << "no frame header in " << path;
}

// Decompression bomb: a view of some 40 KB whose header claims 60000 x 60000 pixels was
// decoded into 10.8 GB (under a memory limit, the library's line came with colour codes
// and the table failed as out of memory). It is refused from its header, in one line.
TEST_F(SheetCommandTest, DecompressionBombViewIsRefusedFromItsHeader) {
  if (UnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs an unlimited address space";
  // With a colour terminal named in the environment, a library message carrying colour codes would
  // show up in the exact comparison of standard error.
  const ScopedEnvironmentVariable colourTerminal("TERM", "xterm-256color");
  const std::string table = ConvertedTable("t.csv");
  const std::string bomb = ViewPictureNames(table)[13];
  const auto viewTime = fs::last_write_time(bomb);
  ClaimPictureSize(bomb, 60000, 60000);
  // Rewriting the file renewed its time. Putting the old one back leaves the claimed size as the
  // only change to the view.
  fs::last_write_time(bomb, viewTime);
  ProgramRun limited;
  // Caps the child's address space at 1 GiB. Decoding 60000 x 60000 pixels of 3 bytes needs 10.8
  // GB, so an attempt to do it could not succeed unnoticed.
  limited.limits = {{RLIMIT_AS, rlim_t{1} << 30}};

  const ProgramResult result =
      RunningProgram(OUTLINE_EXTRUDE_SHEET_EXECUTABLE, {"-o", sheets_, table}, limited).Wait();

  EXPECT_EQ(result.exitStatus, SomeSheetFailed);
  EXPECT_EQ(result.standardError, "outline-extrude-sheet: " + table + ": its view " + bomb +
                                      " cannot be read as a 1200 x 800 JPEG picture: convert it "
                                      "again\n");
  EXPECT_FALSE(fs::exists(sheets_ + "/t_sheet.jpg"));
}

// A failed write was told on two lines, the first under the converter's name
// ("outline-extrude: ..."). It is one line, under the sheet's.
TEST_F(SheetCommandTest, FailedWriteIsOneLineUnderTheSheetsName) {
  const std::string table = ConvertedTable("t.csv");
  // A directory holding the sheet's own name makes the write fail while the table and its views
  // stay valid. The call makes the sheets' folder as well.
  fs::create_directories(sheets_ + "/t_sheet.jpg");
  const ProgramResult result =
      RunningProgram(OUTLINE_EXTRUDE_SHEET_EXECUTABLE, {"-o", sheets_, table}).Wait();
  EXPECT_EQ(result.exitStatus, SomeSheetFailed);
  // The whole stream is compared, so a second line or another program's name in front would fail
  // the test.
  EXPECT_EQ(result.standardError, "outline-extrude-sheet: " + sheets_ +
                                      "/t_sheet.jpg: a directory has this name: not "
                                      "written\n");
}

}  // namespace
}  // namespace outline_extrude::sheet
