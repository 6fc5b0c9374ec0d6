// Table counts: outlines and triangles as the converter makes them, and the stage at
// which a table that the converter cannot convert fails.
#include "sheet/table_counts.h"

#include "names/stages.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace outline_extrude::sheet {
namespace {

TEST(TableCounts, OutlinesAsReadAndTrianglesAsBuilt) {
  const struct {
    const char* name;
    const char* table;
    int stage;
    std::size_t outlines;
    vtkIdType triangles;
  } cases[] = {
      // A square: 8 wall triangles and 2 per cap.
      {"Square", "x,y,z,z2\n0,0,0,1\n0,1,0,1\n1,1,0,1\n1,0,0,1\n", NoFailure, 1, 12},
      {"ClosingRowDropped", "h\n0,0,0,1\n0,1,0,1\n1,1,0,1\n1,0,0,1\n0,0,0,1\n", NoFailure, 1, 12},
      // A two-corner outline is counted and passed over; a triangle gives 6 + 2.
      {"ShortOutlineCounted", "h\n0,0,0\n1,1,0\n\n0,0,0,1\n0,1,0,1\n1,1,0,1\n", NoFailure, 2, 8},
      {"HeaderOnly", "x,y,z\n", BuildStage, 0, 0},
  };
  const ScratchDirectory folder("table_counts_");
  for (const auto& countsCase : cases) {
    SCOPED_TRACE(countsCase.name);
    const std::string table = folder.File(std::string(countsCase.name) + ".csv");
    std::ofstream(table) << countsCase.table;
    TableCounts counts;
    EXPECT_EQ(CountTable(table, counts), countsCase.stage);
    EXPECT_EQ(counts.outlines, countsCase.outlines);
    EXPECT_EQ(counts.triangles, countsCase.triangles);
  }
  TableCounts counts;
  EXPECT_EQ(CountTable(folder.File("absent.csv"), counts), ReadStage);
}

}  // namespace
}  // namespace outline_extrude::sheet
