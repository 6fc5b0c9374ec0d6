// Output names: the 58 files of a table, mesh files first, then a .jpg and a .png per
// view in the order the view sweep writes them; and the form of their temporary files.
#include "names/output_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(OutputNames, FiftyEightDistinctNamesInWritingOrder) {
  const std::vector<std::string> names = OutputNames("maps/site.csv");
  ASSERT_EQ(names.size(), static_cast<std::size_t>(OutputFileCount));
  EXPECT_EQ(OutputFileCount, 58);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
            (std::vector<std::string>{"maps/site_3D.stl", "maps/site_3D.ply", "maps/site_3D.vtk",
                                      "maps/site_3D.vtp", "maps/site_3D-30x-30y-30z.jpg",
                                      "maps/site_3D-30x-30y-30z.png"}));
  EXPECT_EQ(names.back(), "maps/site_3D+30x+30y+30z.png");
}

TEST(IsTemporaryNameOf, TheConvertersFormAndNothingElse) {
  const std::string longStem(250, 's');  // cut to 243 bytes in the temporary name
  const struct {
    const char* name;
    std::string fileName;
    std::string output;
    bool expected;
  } cases[] = {
      {"MeshFile", ".t_3D.Ab12Cd.stl", "t_3D.stl", true},
      {"Picture", ".t_3D-30x-00y+30z.000000.png", "t_3D-30x-00y+30z.png", true},
      {"FiveRandomCharacters", ".t_3D.Ab12C.stl", "t_3D.stl", false},
      {"SevenRandomCharacters", ".t_3D.Ab12Cde.stl", "t_3D.stl", false},
      {"PunctuationInTheRandomPart", ".t_3D.Ab_2Cd.stl", "t_3D.stl", false},
      {"OtherExtension", ".t_3D.Ab12Cd.ply", "t_3D.stl", false},
      {"OtherStem", ".u_3D.Ab12Cd.stl", "t_3D.stl", false},
      {"NotHidden", "xt_3D.Ab12Cd.stl", "t_3D.stl", false},
      {"TheOutputItself", "t_3D.stl", "t_3D.stl", false},
      {"LongStemCut", "." + longStem.substr(0, 243) + ".Ab12Cd.stl", longStem + ".stl", true},
      {"LongStemUncut", "." + longStem + ".Ab12Cd.stl", longStem + ".stl", false},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(IsTemporaryNameOf(entry.fileName, entry.output), entry.expected);
  }
}

}  // namespace
