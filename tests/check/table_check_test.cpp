// Table check: each fixture of tests/data/check_*.csv shows one finding, through the
// library and through the command's two outputs; exit statuses; and the agreement of
// the checker's outlines and triangles with the mesh the converter writes.
#include "check/table_check.h"
#include "check/check_command.h"
#include "check/json_report.h"

#include "support/case_names.h"
#include "support/command_run.h"
#include "support/run_program.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace outline_extrude::check {

namespace {

// The path comes from a macro that the build must define, so the fixtures are found from whatever
// directory the tests run in.
const std::string DataFolder = OUTLINE_EXTRUDE_TEST_DATA;
// Built from DataFolder, which must stay above it: namespace-scope strings of one source file are
// initialized from top to bottom.
const std::string ExamplesFolder = DataFolder + "/../../examples";

// The result serves both as the command's argument and as the start of expected report lines, so
// tests compare with the very spelling they passed in.
std::string Fixture(const std::string& name) { return DataFolder + "/" + name; }

// Calls the checker's entry point through RunCommand and hands back its status and captured texts.
// Most callers leave `out` null and read the report from the result; the full-device test passes
// its own stream instead.
CommandRun RunCheck(const std::vector<std::string>& arguments, std::FILE* out = nullptr) {
  return RunCommand(RunOutlineExtrudeCheck, "outline-extrude-check", arguments, out);
}

// One fixture and the finding it shows.
struct FindingCase {
  // Also the text that PrintTo shows for the case, so it should tell what is being tested.
  const char* name;
  const char* fixture;
  std::int64_t line;
  // Counted from 1 at the start of the field. In a row such as "1,typo,0" the y field starts at
  // column 3. The text report leaves a 0 out, the JSON report writes it.
  std::size_t column;  // 0: the finding is of no one field
  Severity severity;
  const char* code;
  // Looked for as a substring, so the rest of the wording may change without breaking the case.
  const char* messagePart;  // a piece of the message that says why
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FindingCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const FindingCase& findingCase, std::ostream* out) { *out << findingCase.name; }

const FindingCase FindingCases[] = {
    {"TypoInCoordinate", "check_typo_in_coordinate.csv", 5, 3, Severity::Warning, "unreadable-line",
     "y cannot be read from \"O,0,10\""},
    {"CommentBetweenOutlines", "check_comment_line.csv", 2, 1, Severity::Note, "unreadable-line",
     "between outlines"},
    {"RowCutShort", "check_row_cut_short.csv", 3, 10, Severity::Warning, "row-cut-short",
     "group: \"x\" is not a number"},
    {"ColourOutOfRange", "check_colour_out_of_range.csv", 2, 0, Severity::Warning,
     "colour-fallback", "(256, 0, 0)"},
    {"TopColourOutOfRange", "check_colour_out_of_range.csv", 3, 0, Severity::Warning,
     "colour-fallback", "bottom colour is used"},
    {"ColourMissingPartWay", "check_colour_out_of_range.csv", 4, 0, Severity::Warning,
     "colour-fallback", "(255, 0, missing)"},
    {"DecimalComma", "check_decimal_comma.csv", 3, 0, Severity::Warning, "mixed-separators",
     "separators \";\" and \",\": a decimal comma?"},
    {"TooFewCorners", "check_too_few_corners.csv", 2, 0, Severity::Warning, "too-few-corners",
     "2 corners"},
    {"CounterClockwise", "check_counter_clockwise.csv", 2, 0, Severity::Warning,
     "counter-clockwise", "walls and no caps"},
    {"Collinear", "check_collinear.csv", 2, 0, Severity::Warning, "degenerate", "zero area"},
    {"SelfCrossing", "check_self_crossing.csv", 2, 0, Severity::Warning, "self-crossing",
     "its caps are incomplete (2 of 4 triangles of each cap found) and fold over: a cap's "
     "triangles cover 6 where the outline's area is 3; the edge from line 2 to 3 crosses the "
     "edge from line 5 to 6"},
    // Caps with all their triangles can still fold over: a count is no proof.
    {"Bowtie", "check_bowtie.csv", 2, 0, Severity::Warning, "self-crossing",
     "fold over: a cap's triangles cover 3 where the outline's area is 1; the edge from line 2 "
     "to 3 crosses the edge from line 4 to 5"},
    {"SymmetricBowtieIsACrossingNotCollinear", "check_symmetric_bowtie.csv", 2, 0,
     Severity::Warning, "self-crossing", "the edge from line 2 to 3 crosses the edge from line 4"},
    {"Star", "check_star.csv", 2, 0, Severity::Warning, "self-crossing",
     "its caps have all their triangles and fold over"},
    // Wound twice, its caps add up to its area and only the crossing search finds it.
    {"WoundTwice", "check_wound_twice.csv", 2, 0, Severity::Warning, "self-crossing",
     "its caps have all their triangles and overlap; the edge from line 6 to 7 crosses"},
    {"UnitSquareAtAMillion", "check_far_unit_square.csv", 4, 0, Severity::Warning, "vtk-precision",
     "six significant digits, which move this corner by 1.41421 (the outline is "
     "1.41421 across)"},
    {"SpaceSeparated", "check_space_separated.csv", 2, 0, Severity::Warning,
     "white-space-separated", "never separates fields"},
    {"TabSeparated", "check_tab_separated.csv", 2, 0, Severity::Warning, "white-space-separated",
     "never separates fields"},
    {"QuotedFields", "check_quoted_fields.csv", 2, 0, Severity::Warning, "quoted-fields",
     "not read: a row takes bare numbers"},
    {"WktColumn", "check_wkt_column.csv", 2, 0, Severity::Warning, "geometry-column",
     "with outline-extrude-import"},
    {"LetterInYIsBlamedOnY", "check_letter_in_y.csv", 4, 4, Severity::Warning, "unreadable-line",
     "y cannot be read from \"1O,0,1\""},
    {"SelfTouching", "check_self_touching.csv", 2, 0, Severity::Warning, "incomplete-caps",
     "the corners of lines 4 and 7 repeat"},
    {"MapCoordinates", "check_map_coordinates.csv", 2, 0, Severity::Warning, "precision-loss",
     "near the origin"},
    {"InvertedHeights", "check_inverted_heights.csv", 2, 0, Severity::Warning, "inverted-heights",
     "2 of 4 corners"},
    {"ClosingRow", "check_closing_row.csv", 6, 0, Severity::Note, "closing-row-dropped",
     "(line 2)"},
    {"HeaderOnly", "header_only.csv", 1, 0, Severity::Warning, "no-outline", "no data row"},
};

// Carries no state of its own: both tests below run once for every entry of FindingCases and check
// the table afresh.
class FindingTest : public testing::TestWithParam<FindingCase> {};

TEST_P(FindingTest, LibraryFindsItAtItsLine) {
  const FindingCase& expected = GetParam();
  TableCheck check;
  ASSERT_TRUE(CheckTable(Fixture(expected.fixture), check));
  // Line and code are matched together, because a fixture may hold other findings on the same line
  // or the same code on other lines.
  const auto found =
      std::find_if(check.findings.begin(), check.findings.end(), [&](const Finding& f) {
        // The conversion to std::string makes this a comparison of text; two character pointers
        // would be compared by address.
        return f.line == expected.line && std::string(f.code) == expected.code;
      });
  // Must be fatal, since the lines below dereference the iterator.
  ASSERT_NE(found, check.findings.end());
  EXPECT_EQ(found->severity, expected.severity);
  EXPECT_EQ(found->column, expected.column);
  EXPECT_NE(found->message.find(expected.messagePart), std::string::npos) << found->message;
}

TEST_P(FindingTest, BothOutputsCarryIt) {
  const FindingCase& expected = GetParam();
  const std::string table = Fixture(expected.fixture);
  // Spelled as in both reports; a severity other than Warning is taken to be a note.
  const std::string severity = expected.severity == Severity::Warning ? "warning" : "note";
  const std::string column = std::to_string(expected.column);
  const CommandRun text = RunCheck({table});
  // For TypoInCoordinate this looks for "<table>:5:3: warning: ", and for Collinear, whose column
  // is 0, for "<table>:2: warning: ".
  EXPECT_NE(text.out.find(table + ":" + std::to_string(expected.line) +
                          (expected.column > 0 ? ":" + column : "") + ": " + severity + ": "),
            std::string::npos)
      << text.out;
  // The closing bracket and line end are part of the search, so the code has to be the last thing
  // on a report line.
  EXPECT_NE(text.out.find("[" + std::string(expected.code) + "]\n"), std::string::npos);
  const CommandRun json = RunCheck({"--json", table});
  // The keys are matched in this order and without spaces, so reordering the JSON fields breaks
  // every case.
  EXPECT_NE(json.out.find("{\"line\":" + std::to_string(expected.line) + ",\"column\":" + column +
                          ",\"severity\":\"" + severity + "\",\"code\":\"" + expected.code + "\""),
            std::string::npos)
      << json.out;
  // The status covers the whole table, not just the expected finding. A fixture used for a Note
  // must therefore hold no warning at all, or the command exits with CheckWarned and the case
  // fails.
  const int warnedStatus = expected.severity == Severity::Warning ? CheckWarned : CheckClean;
  EXPECT_EQ(text.status, warnedStatus);
  EXPECT_EQ(json.status, warnedStatus);
}

// Ties the table to the fixture class; without it none of the cases would run.
INSTANTIATE_TEST_SUITE_P(Fixtures, FindingTest, testing::ValuesIn(FindingCases), NamedAfterCase());

TEST(TableCheckTest, CleanTableHasNoFindingAndExitsZero) {
  const std::string table = Fixture("check_clean_square.csv");
  const CommandRun run = RunCheck({table});
  EXPECT_EQ(run.status, CheckClean);
  // Compared whole rather than searched, so any additional line, such as an unexpected note, fails
  // the test.
  EXPECT_EQ(run.out, table + ": 4 rows, 1 outline, 1 capped completely, 0 warnings\n");
  // The 12 triangles are 2 for each of the 4 walls, which makes 8, and 4 - 2 = 2 for each of the
  // two caps.
  EXPECT_EQ(RunCheck({"--json", table}).out,
            "{\"schema\":1,\"table\":\"" + table +
                "\",\"counts\":{\"rows\":4,\"outlines\":1,\"capped_completely\":1,"
                "\"triangles\":12,\"warnings\":0,\"notes\":0},\"outlines\":[{\"first_line\":2,"
                "\"last_line\":5,\"corners\":4,\"orientation\":\"clockwise\",\"caps\":"
                "\"complete\"}],\"findings\":[]}\n");
}

// Every table named has its object, with the reason when it cannot be checked; an
// outline passed over is too-few-corners, not degenerate.
TEST(TableCheckTest, JsonHasAnObjectForEveryTable) {
  // The usable table stands between two unusable ones, which shows that checking goes on after the
  // first failure and that the objects keep the order of the arguments.
  const CommandRun run =
      RunCheck({"--json", "missing.csv", Fixture("check_too_few_corners.csv"), "notes.txt"});
  // The middle table has a warning, yet the status is CheckUnusable: an unusable table outranks a
  // warning.
  EXPECT_EQ(run.status, CheckUnusable);
  std::istringstream lines(run.out);
  std::string missing, passedOver, notTable, more;
  // The reads run from left to right and stop at the first that fails, so a report of fewer than
  // three lines ends the test here.
  ASSERT_TRUE(std::getline(lines, missing) && std::getline(lines, passedOver) &&
              std::getline(lines, notTable));
  // A fourth line would mean that some table had been given more than one object.
  EXPECT_FALSE(std::getline(lines, more));
  EXPECT_EQ(missing,
            "{\"schema\":1,\"table\":\"missing.csv\",\"error\":\"cannot be opened (missing, "
            "unreadable, a directory, a device, a named pipe or a socket)\"}");
  EXPECT_NE(passedOver.find("\"corners\":2,\"orientation\":\"too-few-corners\""), std::string::npos)
      << passedOver;
  EXPECT_EQ(notTable,
            "{\"schema\":1,\"table\":\"notes.txt\",\"error\":\"not a table: the name does not "
            "end in .csv\"}");
}

TEST(TableCheckTest, FindingsAreSortedByLine) {
  TableCheck check;
  ASSERT_TRUE(CheckTable(Fixture("check_decimal_comma.csv"), check));
  // With fewer than two findings the sortedness check below would pass without proving anything.
  ASSERT_GE(check.findings.size(), 2u);
  // Findings on one line compare as equal, so their order among themselves is left open.
  EXPECT_TRUE(std::is_sorted(check.findings.begin(), check.findings.end(),
                             [](const Finding& a, const Finding& b) { return a.line < b.line; }));
}

// A table that cannot be opened or named gives 2 and one line naming it; the other
// tables are still checked.
TEST(TableCheckTest, UnusableTablesExitTwoAndAreNamed) {
  // Declared before the cases, whose initializers create entries inside this directory.
  const ScratchDirectory scratch("table_check_");
  // The comma expressions create the entry first and then yield its path. Names are judged before
  // anything is opened: DATA.CSV is not created here, yet it is "not a table" rather than "cannot
  // be opened". A directory called dir.csv passes the name test and fails at opening.
  const struct {
    const char* name;
    std::string table;
    const char* what;
  } cases[] = {
      {"Missing", scratch.File("missing.csv"), "cannot be opened"},
      {"Directory", scratch.Path().string() + "/", "not a table"},
      {"DirectoryNamedCsv",
       (std::filesystem::create_directory(scratch.File("dir.csv")), scratch.File("dir.csv")),
       "cannot be opened"},
      {"UpperCaseName", scratch.File("DATA.CSV"), "not a table"},
      // A link to /dev/zero was read until memory ran out.
      {"LinkToADevice",
       (std::filesystem::create_symlink("/dev/zero", scratch.File("zero.csv")),
        scratch.File("zero.csv")),
       "cannot be opened"},
      // A named pipe with no writer kept the check waiting for ever.
      {"NamedPipe", (mkfifo(scratch.File("pipe.csv").c_str(), 0600), scratch.File("pipe.csv")),
       "cannot be opened"},
  };
  for (const auto& unusable : cases) {
    SCOPED_TRACE(unusable.name);
    // The good table comes second, so its report below proves that the unusable one did not end
    // the run.
    const CommandRun run = RunCheck({unusable.table, Fixture("check_clean_square.csv")});
    EXPECT_EQ(run.status, CheckUnusable);
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the command, the table and the reason.
    EXPECT_EQ(run.err.rfind("outline-extrude-check: " + unusable.table + ": " + unusable.what, 0),
              0u)
        << run.err;
    // One line end means one message: the failure is told once and the good table adds nothing to
    // standard error.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    EXPECT_NE(run.out.find("check_clean_square.csv: 4 rows"), std::string::npos);
  }
}

// An outline past the table's budget of edge pairs, crossing itself with complete caps, was
// reported as clean: it now carries a note that its crossings were not sought, in both
// outputs.
TEST(TableCheckTest, CrossingsNotSoughtAreNoted) {
  const ScratchDirectory scratch("table_check_");
  // 12000 * 11999 / 2 is 71,994,000 pairs. A lower count could bring the outline back within the
  // budget, and the note would not appear.
  constexpr int CornerCount = 12000;  // over 50 million pairs of edges
  std::vector<std::string> rows;
  for (int k = 0; k < CornerCount; ++k) {
    // The minus sign makes the angle fall as k grows; without it the outline would be
    // counter-clockwise and get a different finding.
    const double angle = -2 * M_PI * k / CornerCount;  // clockwise
    // The longest row, with both coordinates at -1000.000000 or shorter, takes about 30
    // characters.
    char row[64];
    std::snprintf(row, sizeof row, "%.6f,%.6f,0,1\n", 1000 * std::cos(angle),
                  1000 * std::sin(angle));
    rows.push_back(row);
  }
  // The corners now run 499, 501, 500, 502. On a circle the edges 499 to 501 and 500 to 502 are
  // chords that cross each other.
  std::swap(rows[500], rows[501]);  // two edges cross there
  const std::string table = scratch.File("circle.csv");
  // The unnamed stream is flushed and closed at the end of this statement, so the file is complete
  // before the command reads it.
  std::ofstream(table) << "x,y,z,z2\n" << std::accumulate(rows.begin(), rows.end(), std::string());
  const CommandRun text = RunCheck({table});
  EXPECT_NE(text.out.find(table + ":2: note: crossings of outline (lines 2-12001) were not "
                                  "sought: the table has too many edges for the search"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("per table) [crossings-not-sought]\n"), std::string::npos) << text.out;
  const CommandRun json = RunCheck({"--json", table});
  EXPECT_NE(json.out.find("\"severity\":\"note\",\"code\":\"crossings-not-sought\""),
            std::string::npos)
      << json.out;
}

TEST(TableCheckTest, OptionsAsUnixUsersExpect) {
  const CommandRun help = RunCheck({"--help"});
  EXPECT_EQ(help.status, CheckClean);
  EXPECT_EQ(help.out.rfind("usage: outline-extrude-check", 0), 0u);
  const CommandRun version = RunCheck({"--version"});
  EXPECT_EQ(version.status, CheckClean);
  EXPECT_EQ(version.out, "outline-extrude-check 0.1.0\n");
  // No table at all counts as a usage error, not as a clean run.
  EXPECT_EQ(RunCheck({}).status, CheckUnusable);
  const CommandRun unknown = RunCheck({"--colour", Fixture("check_clean_square.csv")});
  EXPECT_EQ(unknown.status, CheckUnusable);
  EXPECT_EQ(unknown.err, "outline-extrude-check: unknown option --colour (see --help)\n");
  // Read as every command reads its options (cli/command_line.h).
  const CommandRun withValue = RunCheck({"--json=yes", Fixture("check_clean_square.csv")});
  EXPECT_EQ(withValue.status, CheckUnusable);
  EXPECT_EQ(withValue.err, "outline-extrude-check: --json takes no value (see --help)\n");
  // The double dash is taken as the end of the options and not as a table, or the status would be
  // CheckUnusable.
  EXPECT_EQ(RunCheck({"--", Fixture("check_clean_square.csv")}).status, CheckClean);
}

// A report lost on a full standard output is no success: status 2 and one line on
// standard error, whether the report fits the stream's buffer (lost at the flush) or
// not (lost at the write). Checking stops there: the missing table is never named.
TEST(TableCheckTest, FullStandardOutputExitsTwo) {
  const ScratchDirectory scratch("table_check_");
  const std::string longTable = scratch.File("long.csv");
  std::FILE* file = std::fopen(longTable.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // "typo" is no number, so the reader's complaints about these lines add up to a report too long
  // for the stream's buffer.
  for (int line = 0; line < 1000; ++line) std::fputs("0,typo,0\n", file);
  std::fclose(file);
  const std::string table = Fixture("check_clean_square.csv");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } cases[] = {
      {"CompilerForm", {table}},
      {"Json", {"--json", table}},
      {"LongerThanTheBuffer", {longTable}},
      {"Help", {"--help"}},
      {"Version", {"--version"}},
      {"StopsAtTheFirstLostReport", {table, "missing.csv"}},
  };
  for (const auto& lost : cases) {
    SCOPED_TRACE(lost.name);
    // /dev/full accepts the open and fails the writes with ENOSPC. It is opened anew for each
    // case, since a stream keeps its error state and any unwritten text.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    const CommandRun run = RunCheck(lost.arguments, full);
    EXPECT_EQ(run.status, CheckUnusable);
    // The exact comparison also proves the early stop: a message about missing.csv would add a
    // second line.
    EXPECT_EQ(run.err, "outline-extrude-check: standard output: No space left on device\n");
  }
}

TEST(TableCheckTest, WarningsOfAnyTableGiveOne) {
  EXPECT_EQ(RunCheck({Fixture("check_clean_square.csv"), Fixture("check_collinear.csv")}).status,
            CheckWarned);
}

// Any bytes of a line or a path stay on one line of the report and give valid JSON.
TEST(TableCheckTest, StringsAreEscaped) {
  const struct {
    const char* name;
    std::string text;
    std::string json;
  } cases[] = {
      {"Plain", "a b", "\"a b\""},
      {"QuoteAndBackslash", "\"\\", "\"\\\"\\\\\""},
      {"ControlCharacters", std::string("\t\n\x1b\x7f", 4), "\"\\u0009\\u000a\\u001b\\u007f\""},
      {"ValidUtf8", "h\xc3\xb6he \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"h\xc3\xb6he \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"LoneContinuationByte", "\x80", "\"\\u0080\""},
      {"CutSequence", "\xe2\x82", "\"\\u00e2\\u0082\""},
      {"OverlongSlash", "\xc0\xaf", "\"\\u00c0\\u00af\""},
      {"Surrogate", "\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},
      {"Nul", std::string("\0", 1), "\"\\u0000\""},
  };
  for (const auto& escaped : cases) {
    SCOPED_TRACE(escaped.name);
    EXPECT_EQ(JsonString(escaped.text), escaped.json);
  }
  const ScratchDirectory scratch("table_check_");
  // The line end inside the file name would split the report line if it were printed raw.
  const std::string table = scratch.File("a\nb.csv");
  std::FILE* file = std::fopen(table.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("h\n0,0,0\n1,\x01\xff,0\n", file);
  std::fclose(file);
  const CommandRun run = RunCheck({table});
  EXPECT_NE(
      run.out.find("/a\\x0ab.csv:3:3: warning: not a row: y cannot be read from \"\\x01\\xff,0\""),
      std::string::npos)
      << run.out;
}

// The number of connected groups of triangles: one per prism, as no two outlines
// share a point.
vtkIdType ConnectedParts(vtkPolyData* mesh) {
  // A union-find over point ids: at first every point is its own parent, then each triangle joins
  // its corners, and the roots left over are counted. Points are joined by id, so equal
  // coordinates under different ids stay apart.
  std::vector<vtkIdType> parent(static_cast<std::size_t>(mesh->GetNumberOfPoints()));
  std::iota(parent.begin(), parent.end(), vtkIdType{0});
  // Follows the parents up to the point that is its own parent, shortening the path on the way so
  // that later lookups stay quick.
  const std::function<vtkIdType(vtkIdType)> root = [&](vtkIdType id) {
    while (parent[id] != id) id = parent[id] = parent[parent[id]];
    return id;
  };
  // Marks the points that some triangle uses. Points of an outline without triangles stay their
  // own roots and would otherwise each be counted as a part.
  std::vector<bool> used(parent.size());
  vtkNew<vtkIdList> cell;
  vtkCellArray* polygons = mesh->GetPolys();
  for (polygons->InitTraversal(); polygons->GetNextCell(cell);) {
    for (vtkIdType k = 0; k < cell->GetNumberOfIds(); ++k) {
      used[cell->GetId(k)] = true;
      // Hangs each corner's group under that of the first corner. Triangles (0,1,2) and (2,3,4)
      // end in one group: 1 and 2 go under 0, then 3 and 4 join the root of 2, which is 0.
      parent[root(cell->GetId(k))] = root(cell->GetId(0));
    }
  }
  vtkIdType parts = 0;
  for (std::size_t id = 0; id < parent.size(); ++id) {
    // A group has exactly one root, and joining happens only between used points, so the root of a
    // used group is itself marked.
    if (used[id] && root(static_cast<vtkIdType>(id)) == static_cast<vtkIdType>(id)) ++parts;
  }
  return parts;
}

std::vector<std::filesystem::path> AgreementTables() {
  std::vector<std::filesystem::path> tables;
  // Directory order is unspecified, which does no harm here because the tables are compared one by
  // one.
  for (const std::string& folder : {DataFolder, ExamplesFolder}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      // Every .csv of the examples is taken, so a new example is tested without a change here. Of
      // the test data only the check_ fixtures and header_only.csv are.
      if (entry.path().extension() == ".csv" &&
          (folder == ExamplesFolder || name.rfind("check_", 0) == 0 || name == "header_only.csv")) {
        tables.push_back(entry.path());
      }
    }
  }
  return tables;
}

// The converter, run without a display, writes its four mesh files and fails at its
// first picture; its .vtk holds the prisms and triangles the checker counts.
TEST(TableCheckTest, CheckerAndConverterAgreeOnOutlinesAndTriangles) {
  const ScratchDirectory scratch("table_check_agreement_");
  ProgramRun withoutDisplay;
  withoutDisplay.display = "";
  withoutDisplay.errorFile = scratch.File("stderr.txt");
  for (const auto& source : AgreementTables()) {
    SCOPED_TRACE(source.filename().string());
    // Works on a copy because the converter writes its files beside the table, and the source
    // folders must stay as they are.
    const std::string table = scratch.File(source.filename().string());
    // Overwriting lets two folders hold a table of the same name; without it the second copy would
    // throw.
    std::filesystem::copy_file(source, table, std::filesystem::copy_options::overwrite_existing);
    const int status = RunProgram(OUTLINE_EXTRUDE_EXECUTABLE, {table}, withoutDisplay);
    TableCheck check;
    ASSERT_TRUE(CheckTable(table, check));
    if (check.outlines.empty()) {  // refused at the build stage, before any mesh file
      EXPECT_EQ(status, 152);
      continue;
    }
    // Fatal, as the mesh read below is of no use after an unexpected end. It leaves the whole
    // test, so the tables after this one are not compared.
    ASSERT_EQ(status, 147);
    vtkNew<vtkPolyDataReader> reader;
    // Drops the four characters of ".csv": "square.csv" becomes "square_3D.vtk".
    reader->SetFileName((table.substr(0, table.size() - 4) + "_3D.vtk").c_str());
    // Runs the reader; until then its output holds no mesh.
    reader->Update();
    // The reader owns this mesh, so the pointer is good only within this turn of the loop.
    vtkPolyData* mesh = reader->GetOutput();

    vtkIdType prisms = 0;
    vtkIdType triangles = 0;
    for (const OutlineCheck& outline : check.outlines) {
      // The comparison adds 1 or 0: an outline without wall triangles makes no prism and leaves no
      // connected part.
      prisms += outline.wallTriangles > 0;
      triangles += outline.wallTriangles + outline.capTriangles;
    }
    // Each row gives a bottom and a top point, including rows whose outline gets no triangles.
    EXPECT_EQ(mesh->GetNumberOfPoints(), 2 * check.rows);
    EXPECT_EQ(mesh->GetNumberOfPolys(), triangles);
    // Equal triangle totals could hide two prisms joined by mistake; counting the connected parts
    // would show it.
    EXPECT_EQ(ConnectedParts(mesh), prisms);
  }
}

}  // namespace

}  // namespace outline_extrude::check
