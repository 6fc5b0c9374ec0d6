// Check output: what the batch reads of the checker's output, its warnings counted and
// kept, and a status that tells a failed check.
#include "batch/check_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace outline_extrude::batch {

namespace {

TEST(ReadCheckOutput, CountsAndKeepsEveryWarningAndNothingElse) {
  const std::string output =
      "maps/a.csv:3: warning: outline runs anticlockwise [orientation]\n"
      "maps/a.csv:4: note: the outline starts here\n"
      "maps/a.csv:7: warning: colour 300 out of range [colour]\n"
      "maps/a.csv:9: warning: one-row outline is skipped [short-outline]\n"
      "maps/a.csv:12: warning: repeated corner [repeat]\n"
      "maps/a.csv: 4 warnings\n";
  const CheckReport report = ReadCheckOutput(output, 1);
  EXPECT_EQ(report.warningCount, 4);
  EXPECT_EQ(
      report.warnings,
      (std::vector<std::string>{"maps/a.csv:3: warning: outline runs anticlockwise [orientation]",
                                "maps/a.csv:7: warning: colour 300 out of range [colour]",
                                "maps/a.csv:9: warning: one-row outline is skipped [short-outline]",
                                "maps/a.csv:12: warning: repeated corner [repeat]"}));
  EXPECT_EQ(report.failedStatus, 0);
}

TEST(ReadCheckOutput, StatusTwoIsAFailedCheck) {
  const CheckReport report = ReadCheckOutput("m.csv: cannot open\n", 2);
  EXPECT_EQ(report.warningCount, 0);
  EXPECT_EQ(report.failedStatus, 2);
  EXPECT_EQ(ReadCheckOutput("", 0).failedStatus, 0);
}

TEST(IsWarningLine, NeedsAPathALineNumberAndTheMarker) {
  EXPECT_TRUE(IsWarningLine("a.csv:3: warning: x [c]"));
  EXPECT_TRUE(IsWarningLine("dir:with:colons/a.csv:12: warning: x"));
  EXPECT_FALSE(IsWarningLine("a.csv:3: note: x"));
  EXPECT_FALSE(IsWarningLine("a.csv: warning: no line number"));
  EXPECT_FALSE(IsWarningLine("a.csv:3a: warning: x"));
  EXPECT_FALSE(IsWarningLine(": warning: x"));
  EXPECT_FALSE(IsWarningLine("summary: 1 warning: see above"));
}

}  // namespace

}  // namespace outline_extrude::batch
