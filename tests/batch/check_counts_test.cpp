// Check counts: rows, outlines, corners and caps read from the checker's JSON report,
// with keys inside strings (a table's name, a message) never taken for the report's own.
#include "batch/check_counts.h"

#include <gtest/gtest.h>

#include <string>

namespace outline_extrude::batch {

namespace {

TEST(ReadCheckCounts, CountsOutlinesCornersAndCapsOutsideStrings) {
  const struct {
    const char* name;
    std::string json;
    bool read;
    std::string text;
  } cases[] = {
      {"TwoOutlines",
       R"({"schema":1,"table":"a.csv","counts":{"rows":9,"outlines":2,"triangles":24},"outlines":[{"first_line":2,"last_line":5,"corners":4,)"
       R"("orientation":"clockwise","caps":"complete"},{"first_line":6,"last_line":10,)"
       R"("corners":5,"orientation":"clockwise","caps":"none"}],"findings":[]})",
       true, "9 rows, 2 outlines of 9 corners, 24 triangles, caps: 1 complete, 1 none"},
      {"KeysInsideStrings",
       R"({"table":"\"rows\":99,\"first_line\":1.csv","rows":1,"outlines":[],"findings":[)"
       R"({"line":1,"severity":"warning","code":"x","message":"\\\"corners\":7 \\"}]})",
       true, "1 row, 0 outlines of 0 corners"},
      {"NoReport", "a.csv: cannot be opened\n", false, ""},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    CheckCounts counts;
    EXPECT_EQ(ReadCheckCounts(entry.json, counts), entry.read);
    if (entry.read) {
      EXPECT_EQ(CountsText(counts), entry.text);
    }
  }
}

}  // namespace

}  // namespace outline_extrude::batch
