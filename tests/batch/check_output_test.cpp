// Check output: what the batch reads of the checker's output, its warnings counted and
// kept, and a status that tells a failed check.
#include "batch/check_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace outline_extrude::batch {

namespace {

TEST(ReadCheckOutput, CountsAndKeepsEveryWarningAndNothingElse) {
  // The literals join into one text of six lines. The note and the closing summary must be left
  // out, so four remain, kept in their order and without the newline.
  const std::string output =
      "maps/a.csv:3: warning: outline runs anticlockwise [orientation]\n"
      "maps/a.csv:4: note: the outline starts here\n"
      "maps/a.csv:7: warning: colour 300 out of range [colour]\n"
      "maps/a.csv:9: warning: one-row outline is skipped [short-outline]\n"
      "maps/a.csv:12: warning: repeated corner [repeat]\n"
      "maps/a.csv: 4 warnings\n";
  const CheckReport report = ReadCheckOutput(output, 1, "maps/a.csv");
  EXPECT_EQ(report.warningCount, 4);
  EXPECT_EQ(
      report.warnings,
      (std::vector<std::string>{"maps/a.csv:3: warning: outline runs anticlockwise [orientation]",
                                "maps/a.csv:7: warning: colour 300 out of range [colour]",
                                "maps/a.csv:9: warning: one-row outline is skipped [short-outline]",
                                "maps/a.csv:12: warning: repeated corner [repeat]"}));
  // The checker ended with status 1 here, yet that is no failed check: 0 and 1 both give
  // failedStatus 0, while 2 is passed on as 2.
  EXPECT_EQ(report.failedStatus, 0);
}

TEST(ReadCheckOutput, StatusTwoIsAFailedCheck) {
  const CheckReport report = ReadCheckOutput("m.csv: cannot open\n", 2, "m.csv");
  EXPECT_EQ(report.warningCount, 0);
  EXPECT_EQ(report.failedStatus, 2);
  EXPECT_EQ(ReadCheckOutput("", 0, "m.csv").failedStatus, 0);
}

// The line has to begin with the whole table name, then a line number, perhaps a column, then the
// marker. Splitting at the first colon would break on "dir:with:colons/a.csv". A newline in the
// name is matched in its escaped form, so the table "a\nb.csv" belongs to a line starting with
// a\x0ab.csv.
TEST(IsWarningLine, NeedsTheTableALineNumberAndTheMarker) {
  EXPECT_TRUE(IsWarningLine("a.csv:3: warning: x [c]", "a.csv"));
  EXPECT_TRUE(IsWarningLine("a.csv:3:7: warning: x [c]", "a.csv"));
  EXPECT_TRUE(IsWarningLine("dir:with:colons/a.csv:12: warning: x", "dir:with:colons/a.csv"));
  EXPECT_TRUE(IsWarningLine("a\\x0ab.csv:2: warning: x", "a\nb.csv"));
  EXPECT_FALSE(IsWarningLine("a.csv:3: note: x", "a.csv"));
  EXPECT_FALSE(IsWarningLine("a.csv: warning: no line number", "a.csv"));
  EXPECT_FALSE(IsWarningLine("a.csv:3a: warning: x", "a.csv"));
  EXPECT_FALSE(IsWarningLine("b.csv:3: warning: x", "a.csv"));
  EXPECT_FALSE(IsWarningLine(": warning: x", "a.csv"));
}

// A note quoting a comment line, or the summary of a table whose name holds the marker, was
// counted as a warning.
TEST(IsWarningLine, BreakingRoundNoteOrSummaryHoldingTheMarkerIsNone) {
  // The quoted text holds ":1: warning: ", so a search for the marker anywhere in the line would
  // count this note.
  EXPECT_FALSE(IsWarningLine("t.csv:2: note: comment line \"#x:1: warning: see\"", "t.csv"));
  const std::string hostile = "n:1: warning: x.csv";
  EXPECT_FALSE(
      IsWarningLine(hostile + ": 4 rows, 1 outline, 1 capped completely, 0 warnings", hostile));
  EXPECT_TRUE(IsWarningLine(hostile + ":3: warning: x [c]", hostile));
}

}  // namespace

}  // namespace outline_extrude::batch
