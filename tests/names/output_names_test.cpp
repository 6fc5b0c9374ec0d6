// Output names: the base name of a table, the 27 view names in the order the view sweep
// writes them, the 58 files of a table, mesh files first, then a .jpg and a .png per
// view; and the form of their temporary files.
#include "names/output_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace outline_extrude {

namespace {

TEST(BaseName, DropsTheExtensionKeepsTheDirectory) {
  const struct {
    const char* tablePath;
    const char* baseName;
  } cases[] = {
      {"maps/site.csv", "maps/site_3D"},
      {"t.csv", "t_3D"},
      {".csv", "_3D"},
      {"a.b/c.d.csv", "a.b/c.d_3D"},
      {"/abs/x y.csv", "/abs/x y_3D"},
  };
  for (const auto& entry : cases) EXPECT_EQ(BaseName(entry.tablePath), entry.baseName);
}

constexpr int AngleValuesDegrees[] = {-30, 0, 30};

// The view suffixes in writing order: view n (from 1) sits at index n - 1.
const char* const ViewSuffixes[27] = {
    "-30x-30y-30z", "-30x-30y-00z", "-30x-30y+30z", "-30x-00y-30z", "-30x-00y-00z", "-30x-00y+30z",
    "-30x+30y-30z", "-30x+30y-00z", "-30x+30y+30z", "-00x-30y-30z", "-00x-30y-00z", "-00x-30y+30z",
    "-00x-00y-30z", "-00x-00y-00z", "-00x-00y+30z", "-00x+30y-30z", "-00x+30y-00z", "-00x+30y+30z",
    "+30x-30y-30z", "+30x-30y-00z", "+30x-30y+30z", "+30x-00y-30z", "+30x-00y-00z", "+30x-00y+30z",
    "+30x+30y-30z", "+30x+30y-00z", "+30x+30y+30z",
};

// View n (from 1) has the x angle of index (n-1)/9, the y angle of index (n-1)/3 % 3
// and the z angle of index (n-1) % 3 among -30, 0, +30.
std::string NameOfView(const std::string& baseName, int viewNumber) {
  const int index = viewNumber - 1;
  return ViewName(baseName, AngleValuesDegrees[index / 9], AngleValuesDegrees[index / 3 % 3],
                  AngleValuesDegrees[index % 3]);
}

TEST(ViewName, NamesTheViewsInWritingOrder) {
  for (int view = 1; view <= 27; ++view) {
    SCOPED_TRACE("view " + std::to_string(view));
    EXPECT_EQ(NameOfView("t_3D", view), std::string("t_3D") + ViewSuffixes[view - 1]);
  }
  EXPECT_EQ(NameOfView("t_3D", 1) + ".jpg", "t_3D-30x-30y-30z.jpg");
  EXPECT_EQ(NameOfView("t_3D", 14), "t_3D-00x-00y-00z");  // the unrotated mesh
  EXPECT_EQ(NameOfView("t_3D", 27) + ".png", "t_3D+30x+30y+30z.png");
}

TEST(ViewName, WritesZeroWithAMinusSignOnEveryAxis) {
  for (int view = 1; view <= 27; ++view) {
    EXPECT_EQ(NameOfView("t_3D", view).find("+00"), std::string::npos) << "view " << view;
  }
}

TEST(ViewName, KeepsTheDirectoryOfTheBaseName) {
  EXPECT_EQ(ViewName("maps/site_3D", 30, 0, -30), "maps/site_3D+30x-00y-30z");
  EXPECT_EQ(ViewName("_3D", 0, 0, 0), "_3D-00x-00y-00z");
}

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

}  // namespace outline_extrude
