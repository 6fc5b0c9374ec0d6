// Output names: the 58 files of a table, mesh files first, then a .jpg and a .png per
// view in the order the view sweep writes them.
#include "names/output_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Derives the output names from a table path and compares them with literal strings, then does the
// same for the sheet name through a table of cases.
TEST(OutputNames, FiftyEightDistinctNamesInWritingOrder) {
  const std::vector<std::string> names = OutputNames("maps/site.csv");
  // Fatal on a mismatch, so a list of the wrong length never reaches begin() + 6 or back() below.
  ASSERT_EQ(names.size(), static_cast<std::size_t>(OutputFileCount));
  EXPECT_EQ(OutputFileCount, 58);
  // The set drops duplicates, so equal sizes mean that no output would overwrite another.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
            (std::vector<std::string>{"maps/site_3D.stl", "maps/site_3D.ply", "maps/site_3D.vtk",
                                      "maps/site_3D.vtp", "maps/site_3D-30x-30y-30z.jpg",
                                      "maps/site_3D-30x-30y-30z.png"}));
  // After four mesh files, 54 pictures remain, two for each of 27 views; this is the last one's
  // .png.
  EXPECT_EQ(names.back(), "maps/site_3D+30x+30y+30z.png");
}

// The table's own folder and last extension are dropped: "../a.b.csv" in "." gives
// "./a.b_sheet.jpg". A slash is added only where the folder lacks one, so "/" does not become
// "//".
TEST(SheetName, FileNameOfTheTableInTheGivenFolder) {
  const struct {
    const char* name;
    const char* folder;
    const char* table;
    const char* sheet;
  } cases[] = {
      {"TableInAFolder", "sheets", "maps/site.csv", "sheets/site_sheet.jpg"},
      {"FolderWithSlash", "sheets/", "site.csv", "sheets/site_sheet.jpg"},
      {"RootFolder", "/", "/maps/site.csv", "/site_sheet.jpg"},
      {"DotsInTheName", ".", "../a.b.csv", "./a.b_sheet.jpg"},
  };
  for (const auto& sheetCase : cases) {
    SCOPED_TRACE(sheetCase.name);
    EXPECT_EQ(SheetName(sheetCase.folder, sheetCase.table), sheetCase.sheet);
  }
}

}  // namespace
