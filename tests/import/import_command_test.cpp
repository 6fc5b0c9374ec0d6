// The import command end to end: sources made with GDAL itself (GeoJSON written here,
// the same source converted by ogr2ogr into a Shapefile and a GeoPackage), imported
// in-process (in a child process where a signal stops it); the tables read back by the
// converter's own reader and checker.
#include "import/import_command.h"

#include "check/table_check.h"
#include "input/outline_table_reader.h"
#include "mesh/prism_builder.h"
#include "support/case_names.h"
#include "support/command_run.h"
#include "support/file_contents.h"
#include "support/gis_fixtures.h"
#include "support/run_program.h"
#include "support/scoped_process_state.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>

namespace outline_extrude::import {
namespace {

// Calls the command's entry function in this process and collects its status and both outputs.
// `out` is there for a test that needs to supply its own standard output; the others leave it null
// and read `run.out`.
CommandRun RunImport(const std::vector<std::string>& arguments, std::FILE* out = nullptr) {
  return RunCommand(RunOutlineExtrudeImport, "outline-extrude-import", arguments, out);
}

// Near Oslo, 59.9 degrees north: a degree of longitude is about 55.8 km, of latitude 111 km.
constexpr double West = 10.75;
// Together with West this is the point from which each Rectangle is measured. It lies in UTM zone
// 32, between 6 and 12 degrees east, which is why the projected tables are expected in EPSG:32632.
constexpr double South = 59.91;

// A rectangle of `width` by `height` metres at (east, north) metres from (West, South),
// in longitude and latitude, counter-clockwise (as GeoJSON writes exteriors) or clockwise.
SourceRing Rectangle(double east, double north, double width, double height, bool clockwise) {
  // The divisors are metres per degree at this latitude: 60 m east is 60 / 55800, about 0.001075
  // degrees. They are rounded, so projected sizes come out close to the stated metres but not
  // equal to them.
  const double x0 = West + east / 55800;
  const double y0 = South + north / 111000;
  const double x1 = West + (east + width) / 55800;
  const double y1 = South + (north + height) / 111000;
  // The clockwise ring goes north first, the other one east first. Both start at the south-west
  // corner and list four corners without repeating the first.
  if (clockwise) return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A block with two courtyards, a counter-clockwise house, a two-part building.
std::vector<SourceFeature> Buildings() {
  // Three features with four polygons between them, as the last is a multi-polygon of two. Tests
  // that import this expect "3 features read, 4 outlines written", so a change here changes their
  // numbers too.
  return {
      {PolygonJson({Rectangle(0, 0, 60, 40, false), Rectangle(10, 10, 15, 20, true),
                    Rectangle(35, 10, 15, 20, true)}),
       R"({"height":21.5,"colour":"#a05030"})"},
      {PolygonJson({Rectangle(80, 0, 12, 10, false)}), R"({"height":8,"colour":"200,200,180"})"},
      {MultiPolygonJson({{Rectangle(0, 60, 10, 10, false)}, {Rectangle(20, 60, 10, 10, false)}}),
       R"({"height":6,"colour":"#ffffff"})"},
  };
}

// GoogleTest makes a new fixture object for each test, so each one starts with its own scratch
// folder and cannot see the tables of another.
class ImportTest : public testing::Test {
 protected:
  ScratchDirectory scratch_{"import_command_test"};

  std::string Source(const std::string& name, const std::vector<SourceFeature>& features,
                     const std::string& crs = "") {
    const std::string path = scratch_.File(name);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in functions
    // that return void.
    EXPECT_TRUE(WriteText(path, FeatureCollection(features, crs)));
    return path;
  }
};

// The formats differ in how they store a ring: a Shapefile keeps exteriors clockwise, while the
// GeoJSON here has them counter-clockwise. Equal tables therefore need a result that depends
// neither on the direction nor on the first corner of the source's rings.
TEST_F(ImportTest, SameTableFromGeoJsonShapefileAndGeoPackage) {
  const std::string geojson = Source("city.geojson", Buildings());
  // ogr2ogr takes the destination before the source.
  ASSERT_TRUE(Ogr2Ogr({"-f", "ESRI Shapefile", scratch_.File("city.shp"), geojson}));
  ASSERT_TRUE(Ogr2Ogr({"-f", "GPKG", scratch_.File("city.gpkg"), geojson}));
  std::vector<std::string> tables;
  for (const char* source : {"city.geojson", "city.shp", "city.gpkg"}) {
    SCOPED_TRACE(source);
    // The whole source name stays in the table's name, as in city.shp.csv, so that the three
    // imports do not overwrite each other's result before the comparison.
    const std::string table = scratch_.File(std::string(source) + ".csv");
    const CommandRun run =
        RunImport({scratch_.File(source), "-o", table, "--height", "height", "--colour", "colour"});
    EXPECT_EQ(run.status, ImportClean) << run.out << run.err;
    EXPECT_NE(run.out.find("3 features read, 4 outlines written to " + table), std::string::npos)
        << run.out;
    tables.push_back(ReadFile(table));
  }
  // The tables are compared as text, so a difference in number format, row order or header fails
  // as well as one in a coordinate.
  EXPECT_EQ(tables[1], tables[0]);
  EXPECT_EQ(tables[2], tables[0]);
}

TEST_F(ImportTest, TablesPassTheCheckerAndTheMeshCoversEveryPolygon) {
  const std::string table = scratch_.File("city.csv");
  ASSERT_EQ(RunImport({Source("city.geojson", Buildings()), "-o", table}).status, ImportClean);
  check::TableCheck check;
  ASSERT_TRUE(check::CheckTable(table, check));
  // The streamed message is evaluated only when the check fails, so `front()` is not called on an
  // empty list in a passing run.
  EXPECT_EQ(check.WarningCount(), 0u) << check.findings.front().message;
  EXPECT_EQ(check.CompletelyCappedCount(), 4u);

  // The converter's reader and prism builder: each outline's bottom cap covers its
  // polygon, courtyards left open (60 x 40 less two of 15 x 20, then 12 x 10, 10 x 10
  // twice, within the projection's scale near the centre).
  OutlineList outlines;
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  // Reader and builder work on the same outlines and mesh, so the order is fixed: the prisms are
  // built from what was just read.
  ASSERT_TRUE(ReadOutlineTable(outlines, mesh, table));
  ASSERT_TRUE(BuildPrismMesh(outlines, mesh));
  const double expectedAreas[] = {60 * 40 - 2 * 15 * 20, 12 * 10, 10 * 10, 10 * 10};
  vtkIdType cell = 0;
  for (std::size_t k = 0; k < outlines.size(); ++k) {
    const auto corners = static_cast<vtkIdType>(outlines[k].size());
    // Each outline of n corners takes 2n wall cells and then 2(n - 2) cap cells. A plain rectangle
    // has 4 corners: 8 wall cells and 4 cap cells, so the next outline starts 12 cells further on.
    cell += 2 * corners;  // the walls come first
    double capArea = 0;
    // Cap triangles lie in pairs, one for the bottom and one for the top. The step of 2 reads one
    // of each pair, so the area is counted once and not twice.
    for (vtkIdType triangle = 0; triangle < corners - 2; ++triangle, cell += 2) {
      vtkIdType size = 0;
      const vtkIdType* ids = nullptr;
      mesh->GetPolys()->GetCellAtId(cell, size, ids);
      double a[3], b[3], c[3];
      mesh->GetPoint(ids[0], a);
      mesh->GetPoint(ids[1], b);
      mesh->GetPoint(ids[2], c);
      // Half the cross product of two edges, taken without its sign. Triangles that fold over each
      // other then add up to too much area instead of cancelling out, so a wrong cap cannot pass
      // as a right one.
      capArea += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
    }
    // The 1 percent also takes up the rounded metres per degree in Rectangle. It is far too little
    // to hide a filled courtyard: one of 300 square metres is a sixth of the block's 1800.
    EXPECT_NEAR(capArea, expectedAreas[k], 0.01 * expectedAreas[k]) << "outline " << k;
  }
  // The walk has to end exactly at the last cell. A cap with missing triangles, or cells that
  // belong to no outline, would leave the two numbers different.
  EXPECT_EQ(cell, mesh->GetPolys()->GetNumberOfCells());
}

// One feature and what the report and the table say of it.
struct FeatureCase {
  const char* name;
  SourceFeature feature;
  // Added after the source, "-o" and the table, so a case lists only the options it is about.
  std::vector<std::string> arguments;
  int status;
  const char* reportPart;  // a piece of standard output
  // Outlines of this feature alone. The report counts the neighbour too: the multi-polygon case
  // has 2 here and looks for "3 outlines written".
  std::size_t outlines;
};

void PrintTo(const FeatureCase& featureCase, std::ostream* out) { *out << featureCase.name; }

// A value replaced by its default is reported but leaves the status clean; a skipped or repaired
// geometry and a missing field raise it to ImportWarned. The neighbour also counts in the totals:
// it has no height either, so MissingHeightTakesTheDefault expects 2 defaulted attributes. It runs
// clockwise, so it adds nothing to the reversed rings.
const FeatureCase FeatureCases[] = {
    {"CounterClockwiseRingIsReversed",
     {PolygonJson({Rectangle(0, 0, 10, 10, false)})},
     {},
     ImportClean,
     "1 ring reversed",
     1},
    {"ClockwiseRingStays",
     {PolygonJson({Rectangle(0, 0, 10, 10, true)})},
     {},
     ImportClean,
     "0 rings reversed",
     1},
    {"HolesAreBridged",
     {PolygonJson({Rectangle(0, 0, 60, 40, false), Rectangle(10, 10, 15, 20, true),
                   Rectangle(35, 10, 15, 20, true)})},
     {},
     ImportClean,
     "2 holes bridged",
     1},
    {"MultiPolygonGivesAnOutlinePerPart",
     {MultiPolygonJson({{Rectangle(0, 0, 10, 10, false)}, {Rectangle(20, 0, 10, 10, false)}})},
     {},
     ImportClean,
     "3 outlines written",
     2},
    {"SelfCrossingPolygonIsRepaired",
     {PolygonJson({{{West, South},
                    {West + 0.0004, South + 0.0002},
                    {West + 0.0004, South},
                    {West, South + 0.0001}}})},
     {},
     ImportWarned,
     "Self-intersection",
     2},
    {"PointIsSkipped", {PointJson(West, South)}, {}, ImportWarned, "skipped (point 1)", 0},
    {"LineIsSkipped",
     {LineJson({{West, South}, {West + 0.001, South}})},
     {},
     ImportWarned,
     "skipped (line 1)",
     0},
    {"NullGeometryIsSkipped", {"null"}, {}, ImportWarned, "[empty-geometry]", 0},
    {"TextHeightTakesTheDefault",
     {PolygonJson({Rectangle(0, 0, 10, 10, false)}), R"({"height":"tall"})"},
     {"--height", "height"},
     ImportClean,
     "height \"tall\" cannot be used",
     1},
    {"MissingHeightTakesTheDefault",
     {PolygonJson({Rectangle(0, 0, 10, 10, false)}), R"({"height":null})"},
     {"--height", "height"},
     ImportClean,
     "2 attributes defaulted (height 2)",
     1},
    {"HeightBelowTheBaseQuotesTheValueOnly",
     {PolygonJson({Rectangle(0, 0, 10, 10, false)}), R"({"height":-5})"},
     {"--height", "height"},
     ImportClean,
     "height \"-5\" cannot be used (below the base): the default is taken",
     1},
    {"MissingFieldIsAWarning",
     {PolygonJson({Rectangle(0, 0, 10, 10, false)})},
     {"--height", "storeys"},
     ImportWarned,
     "no field \"storeys\"",
     1},
};

class FeatureTest : public testing::TestWithParam<FeatureCase> {};

TEST_P(FeatureTest, ReportsAndWritesWhatItDid) {
  const FeatureCase& expected = GetParam();
  ScratchDirectory scratch("import_feature_test");
  const std::string source = scratch.File("source.geojson");
  // A square beside the feature, so that a table is written when the feature gives none.
  const SourceFeature neighbour{PolygonJson({Rectangle(200, 0, 10, 10, true)})};
  // The order matters: the tested feature comes first and gets number 1, the neighbour number 2,
  // and the group check below relies on it.
  ASSERT_TRUE(WriteText(source, FeatureCollection({expected.feature, neighbour})));
  const std::string table = scratch.File("table.csv");
  std::vector<std::string> arguments{source, "-o", table};
  arguments.insert(arguments.end(), expected.arguments.begin(), expected.arguments.end());
  const CommandRun run = RunImport(arguments);
  EXPECT_EQ(run.status, expected.status) << run.out << run.err;
  EXPECT_NE(run.out.find(expected.reportPart), std::string::npos) << run.out;
  const ImportedTable written = ReadImportedTable(table);
  // Asserted before the loop, which tells the neighbour from the feature by its place as the last
  // outline.
  ASSERT_EQ(written.outlines.size(), expected.outlines + 1);
  // Column 4 is the group, after x, y, z and z2. A skipped feature still uses up its number: with
  // PointIsSkipped the only outline left is the neighbour's, and its group is 2, not 1.
  for (std::size_t k = 0; k < written.outlines.size(); ++k) {
    EXPECT_LT(SignedArea(written.outlines[k]), 0) << "clockwise";
    // The group is the feature's number: 1 for every part of the feature, 2 beside it.
    EXPECT_EQ(written.outlines[k].front()[4], k + 1 < written.outlines.size() ? 1 : 2);
  }
  // The importer's warnings concern the source. Whatever it had to skip or repair, the table it
  // writes must give the checker nothing to warn about.
  check::TableCheck check;
  ASSERT_TRUE(check::CheckTable(table, check));
  EXPECT_EQ(check.WarningCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Features, FeatureTest, testing::ValuesIn(FeatureCases), NamedAfterCase());

// The corners of a building near 60 degrees north, projected to the UTM zone of the
// data's centre (32 north), lie within 1 cm of where gdaltransform puts them.
TEST_F(ImportTest, LongitudeAndLatitudeNearSixtyNorthWithinOneCentimetre) {
  const SourceRing ring = Rectangle(0, 0, 60, 40, false);
  const std::string table = scratch_.File("oslo.csv");
  const CommandRun run = RunImport({Source("oslo.geojson", {{PolygonJson({ring})}}), "-o", table});
  ASSERT_EQ(run.status, ImportClean) << run.err;
  const ImportedTable written = ReadImportedTable(table);
  double originX = 0;
  double originY = 0;
  char crs[32] = {};
  // The header carries the origin and the CRS behind a "#". Three converted fields show that all
  // of it is there, and %31s leaves room in `crs` for the terminating null.
  ASSERT_EQ(std::sscanf(written.header.c_str(), "x,y,z,z2,group # origin %lf %lf %31s", &originX,
                        &originY, crs),
            3)
      << written.header;
  EXPECT_STREQ(crs, "EPSG:32632");
  // The origin is rounded to whole kilometres, so the fixed part of each coordinate is a short,
  // exact number.
  EXPECT_EQ(std::fmod(originX, 1000), 0);
  std::string points;
  for (const auto& corner : ring) {
    char line[64];
    // 17 significant digits bring a double back unchanged, so gdaltransform starts from the same
    // corners as the importer.
    std::snprintf(line, sizeof line, "%.17g %.17g\n", corner[0], corner[1]);
    points += line;
  }
  const std::string input = scratch_.File("points.txt");
  const std::string output = scratch_.File("projected.txt");
  ASSERT_TRUE(WriteText(input, points));
  // `sh -c` passes the words after the script as $0 and $1. Quoted there, the two paths stay whole
  // even if they hold spaces.
  ASSERT_EQ(RunProgram("/bin/sh", {"-c",
                                   "gdaltransform -s_srs EPSG:4326 -t_srs EPSG:32632 "
                                   "-output_xy < \"$0\" > \"$1\"",
                                   input, output}),
            0);
  std::istringstream projected(ReadFile(output));
  std::vector<std::array<double, 2>> reference;
  for (double x = 0, y = 0; projected >> x >> y;) reference.push_back({x, y});
  ASSERT_EQ(reference.size(), 4u);
  ASSERT_EQ(written.outlines.size(), 1u);
  ASSERT_EQ(written.outlines[0].size(), 4u);
  for (const auto& row : written.outlines[0]) {
    double nearest = 1e9;
    for (const auto& point : reference) {
      // Each row is matched to its nearest reference point and not by index: the table runs
      // clockwise while `ring` runs counter-clockwise, so their orders differ. Adding the origin
      // turns the row back into full UTM coordinates.
      nearest =
          std::min(nearest, std::hypot(row[0] + originX - point[0], row[1] + originY - point[1]));
    }
    EXPECT_LT(nearest, 0.01) << row[0] << " " << row[1];
  }
}

// Across the antimeridian: a 100 m square from 179.9995 to -179.9995 east goes to the
// zone there, its corners near the origin, without a precision-loss warning.
TEST_F(ImportTest, AcrossTheAntimeridianTheZoneOfTheData) {
  // Read as plain numbers, the longitudes span 359.999 degrees and average 0, which would put the
  // centre near Greenwich. Taken across the line the square is only 0.001 degrees wide, about 110
  // m at this latitude.
  const SourceRing ring = {
      {179.9995, 10}, {-179.9995, 10}, {-179.9995, 10.0009}, {179.9995, 10.0009}};
  const std::string table = scratch_.File("dateline.csv");
  const CommandRun run =
      RunImport({Source("dateline.geojson", {{PolygonJson({ring})}}), "-o", table});
  EXPECT_EQ(run.status, ImportClean) << run.out << run.err;
  const ImportedTable written = ReadImportedTable(table);
  // The line is the border between zone 60, which ends at 180 degrees, and zone 1, which starts
  // there. The centre lies on it, so either zone is right.
  EXPECT_TRUE(written.header.find("EPSG:32601") != std::string::npos ||
              written.header.find("EPSG:32660") != std::string::npos)
      << written.header;
  ASSERT_EQ(written.outlines.size(), 1u);
  for (const auto& row : written.outlines[0]) {
    EXPECT_LT(std::hypot(row[0], row[1]), 1000) << row[0] << " " << row[1];
  }
}

TEST_F(ImportTest, UtmSourceWithAStatedOriginKeepsItsCrs) {
  // Halves and quarters are exact in binary, before and after the origin is subtracted, so the
  // rows can be compared for equality without a tolerance.
  const SourceRing ring = {{500010.5, 6650020.25},
                           {500010.5, 6650030.25},
                           {500020.5, 6650030.25},
                           {500020.5, 6650020.25}};
  const std::string table = scratch_.File("utm.csv");
  const CommandRun run = RunImport({Source("utm.geojson", {{PolygonJson({ring})}}, "EPSG:32633"),
                                    "-o", table, "--origin", "500000,6650000"});
  ASSERT_EQ(run.status, ImportClean) << run.err;
  const ImportedTable written = ReadImportedTable(table);
  EXPECT_EQ(written.header, "x,y,z,z2,group # origin 500000 6650000 EPSG:32633");
  ASSERT_EQ(written.outlines.size(), 1u);
  // No height, base or group option is given: the base defaults to 0, the top to 10, and the group
  // is the feature's number. The ring is already clockwise and starts at its least corner, so the
  // rows keep the source's order.
  const std::vector<std::vector<double>> expected = {{10.5, 20.25, 0, 10, 1},
                                                     {10.5, 30.25, 0, 10, 1},
                                                     {20.5, 30.25, 0, 10, 1},
                                                     {20.5, 20.25, 0, 10, 1}};
  EXPECT_EQ(written.outlines[0], expected);
}

TEST_F(ImportTest, HeightsColoursAndGroupsFromAttributes) {
  // The first feature has every attribute, two of them as numbers in text: "12.5" and "7" must be
  // read like plain numbers. The second lacks top, bottom and wall and has a roof colour and an id
  // that cannot be used, so the defaults counted at the end all come from it.
  const std::string source = Source(
      "attributes.geojson",
      {{PolygonJson({Rectangle(0, 0, 10, 10, true)}),
        R"({"top":"12.5","bottom":2,"roof":"#00ff80","wall":"10,20,30","id":"7"})"},
       {PolygonJson({Rectangle(20, 0, 10, 10, true)}), R"({"levels":4,"roof":"green","id":7.5})"}});
  const std::string table = scratch_.File("attributes.csv");
  const CommandRun run =
      RunImport({source, "-o", table, "--height", "top", "--base", "bottom", "--levels", "levels",
                 "--colour", "wall", "--roof-colour", "roof", "--group", "id"});
  EXPECT_EQ(run.status, ImportClean) << run.out << run.err;
  const ImportedTable written = ReadImportedTable(table);
  ASSERT_EQ(written.outlines.size(), 2u);
  // x and y are copied from the row under test, so only the columns from the base on are compared:
  // base 2, top 12.5, group 7, the wall's 10, 20, 30 and the roof's #00ff80 as 0, 255, 128.
  EXPECT_EQ(written.outlines[0][0],
            (std::vector<double>{written.outlines[0][0][0], written.outlines[0][0][1], 2, 12.5, 7,
                                 10, 20, 30, 0, 255, 128}));
  // No top, bottom or wall: base 0, top 4 levels of 3 m; white, and a roof colour that
  // cannot be read takes the wall's; 7.5 is no group, so the feature's number stays.
  EXPECT_EQ(written.outlines[1][0],
            (std::vector<double>{written.outlines[1][0][0], written.outlines[1][0][1], 0, 12, 2,
                                 255, 255, 255, 255, 255, 255}));
  EXPECT_NE(run.out.find("roof colour \"green\" cannot be used"), std::string::npos) << run.out;
  // A height taken from the levels still counts as defaulted, since the height field itself gave
  // nothing: the second feature's top of 12 is the "height 1" here.
  EXPECT_NE(run.out.find("defaulted (height 1, base 1, colour 1, roof colour 1, group 1)"),
            std::string::npos)
      << run.out;
}

TEST_F(ImportTest, TablesPerLayerAreNamedAfterSourceAndLayerInTheCurrentFolder) {
  const std::string geojson = Source("block.geojson", Buildings());
  // -nln names the layer. The next call needs -update to add its layer to the existing GeoPackage.
  ASSERT_TRUE(Ogr2Ogr({"-f", "GPKG", "-nln", "houses", scratch_.File("town.gpkg"), geojson}));
  ASSERT_TRUE(Ogr2Ogr({"-update", "-nln", "sheds", scratch_.File("town.gpkg"), geojson}));
  // Without -o the tables go to the current folder, so the test has to work inside its scratch
  // folder.
  const ScopedWorkingDirectory inScratch(scratch_.Path());
  const CommandRun run = RunImport({"block.geojson", "town.gpkg"});
  EXPECT_EQ(run.status, ImportClean) << run.err;
  // The GeoJSON has one layer and gives block.csv; the GeoPackage has two, so the layer's name is
  // added to keep its tables apart. Comparing the whole set also shows that nothing else was left
  // in the folder.
  EXPECT_EQ(scratch_.RegularFiles(),
            (std::set<std::string>{"block.geojson", "block.csv", "town.gpkg", "town-houses.csv",
                                   "town-sheds.csv"}));
  EXPECT_NE(run.out.find("town.gpkg|layername=sheds: 3 features read, 4 outlines written to "
                         "town-sheds.csv"),
            std::string::npos)
      << run.out;
}

// By the usual naming plots.csv would give a table called plots.csv, which is the source itself.
// The importer evades this with the name plots-outlines.csv.
TEST_F(ImportTest, CsvWithAWktColumnIsNotOverwritten) {
  const std::string csv =
      "WKT,height\n\"POLYGON ((0 0,0 10,10 10,10 0,0 0))\",5\n"
      "\"POLYGON ((20 0,20 10,30 10,30 0,20 0))\",7\n";
  ASSERT_TRUE(WriteText(scratch_.File("plots.csv"), csv));
  const ScopedWorkingDirectory inScratch(scratch_.Path());
  const CommandRun run = RunImport({"plots.csv", "--height", "height"});
  EXPECT_EQ(run.status, ImportClean) << run.err;
  EXPECT_EQ(ReadFile("plots.csv"), csv);
  const ImportedTable written = ReadImportedTable("plots-outlines.csv");
  // The CSV states no coordinate system, so the coordinates are taken as they stand, about the
  // origin 0 0, and the header says "none".
  EXPECT_EQ(written.header, "x,y,z,z2,group # origin 0 0 none");
  ASSERT_EQ(written.outlines.size(), 2u);
  EXPECT_EQ(written.outlines[1][0], (std::vector<double>{20, 0, 0, 7, 2}));
}

// A command line that is refused before anything is written.
struct RefusalCase {
  const char* name;
  std::vector<std::string> arguments;  // "SOURCE" stands for a good source
  // Looked for anywhere in standard error, so a case can quote just the piece that tells its
  // refusal from the others.
  const char* messagePart;
};

void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

// TableIsTheSource is stopped by the .csv rule, as its source is a GeoJSON file. A table that
// would overwrite a .csv source gets past that rule and has a test of its own below.
const RefusalCase RefusalCases[] = {
    {"TableNotCsv", {"SOURCE", "-o", "table.txt"}, "not a table: the name does not end in .csv"},
    {"UnknownOption", {"SOURCE", "--heigth", "h"}, "unknown option --heigth"},
    {"MissingValue", {"SOURCE", "--height"}, "--height needs a value"},
    {"NoSource", {"-o", "t.csv"}, "no source named"},
    {"MissingSource", {"missing.geojson", "-o", "t.csv"}, "missing.geojson: cannot be read"},
    {"NotASource", {"table.txt", "-o", "t.csv"}, "table.txt: cannot be read"},
    {"GeographicTarget", {"SOURCE", "-o", "t.csv", "--to", "EPSG:4326"}, "not a projected"},
    {"UnreadableTarget",
     {"SOURCE", "-o", "t.csv", "--to", "EPSG:nonsense"},
     "not a coordinate system GDAL reads"},
    {"NonexistentEpsgTarget",
     {"SOURCE", "-o", "t.csv", "--to", "EPSG:99999"},
     "--to EPSG:99999 is not a coordinate system GDAL reads"},
    {"FifoSource", {"fifo", "-o", "t.csv"}, "fifo: cannot be read: not a regular file or folder"},
    {"FifoSourceBehindAPrefix",
     {"CSV:fifo", "-o", "t.csv"},
     "CSV:fifo: cannot be read: not a regular file or folder"},
    {"BadOrigin", {"SOURCE", "-o", "t.csv", "--origin", "500000"}, "--origin needs X,Y"},
    {"BadColour", {"SOURCE", "-o", "t.csv", "--colour", "#12345"}, "needs a field name or #RRGGBB"},
    {"TableIsTheSource", {"SOURCE", "-o", "SOURCE"}, "not a table"},
    {"ProjectingWithoutACrs", {"plots.csv", "-o", "t.csv", "--to", "EPSG:32633"}, "give --from"},
};

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, FailsWithAMessageAndWritesNoTable) {
  ScratchDirectory scratch("import_refusal_test");
  // Set before the files are made, as they and the cases use relative names. It is declared after
  // `scratch` and so destroyed first, while the folder still exists.
  const ScopedWorkingDirectory inScratch(scratch.Path());
  ASSERT_TRUE(WriteText("source.geojson",
                        FeatureCollection({{PolygonJson({Rectangle(0, 0, 10, 10, true)})}})));
  ASSERT_TRUE(WriteText("table.txt", "no source\n"));
  ASSERT_TRUE(WriteText("plots.csv", "WKT,id\n\"POLYGON ((0 0,0 1,1 1,0 0))\",1\n"));
  ASSERT_EQ(mkfifo("fifo", 0600), 0);  // no writer: opening it would wait forever
  // A copy, because the parameter is const and the placeholder has to be replaced by the real file
  // name.
  std::vector<std::string> arguments = GetParam().arguments;
  for (std::string& argument : arguments) {
    if (argument == "SOURCE") argument = "source.geojson";
  }
  const CommandRun run = RunImport(arguments);
  EXPECT_EQ(run.status, ImportFailed);
  EXPECT_NE(run.err.find(GetParam().messagePart), std::string::npos) << run.err;
  // The set holds just the three regular files made above: the fifo is not a regular file, and a
  // t.csv would show that a refused command had written something.
  EXPECT_EQ(scratch.RegularFiles(),
            (std::set<std::string>{"source.geojson", "table.txt", "plots.csv"}));
}

INSTANTIATE_TEST_SUITE_P(CommandLines, RefusalTest, testing::ValuesIn(RefusalCases),
                         NamedAfterCase());

TEST_F(ImportTest, ATableIsNeverWrittenOverASource) {
  // Only the path is wanted from this call; the GeoJSON it writes is replaced by the CSV text two
  // lines further on.
  const std::string source = Source("plots.csv", {});
  const std::string csv = "WKT,id\n\"POLYGON ((0 0,0 1,1 1,0 0))\",1\n";
  ASSERT_TRUE(WriteText(source, csv));
  // The name ends in .csv, so the command gets past that rule and must notice that source and
  // table are the same file.
  const CommandRun run = RunImport({source, "-o", source});
  EXPECT_EQ(run.status, ImportFailed);
  EXPECT_NE(run.err.find("is a source: it is not overwritten"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(source), csv);
}

// GDAL's prefixes bypassing the source guard: the name GDAL reads through is compared.
TEST_F(ImportTest, GdalPrefixesDoNotBypassTheSourceGuard) {
  const std::string source = scratch_.File("plots.csv");
  const std::string csv = "WKT,id\n\"POLYGON ((0 0,0 1,1 1,0 0))\",1\n";
  ASSERT_TRUE(WriteText(source, csv));
  // Three ways to name the same file: through a driver prefix, as a byte range of it with
  // /vsisubfile/ (offset 0, length 10000), and with both at once. A plain comparison of names
  // would find each of them different from the table's path.
  for (const std::string& name :
       {"CSV:" + source, "/vsisubfile/0_10000," + source, "CSV:/vsisubfile/0_10000," + source}) {
    SCOPED_TRACE(name);
    const CommandRun run = RunImport({name, "-o", source});
    EXPECT_EQ(run.status, ImportFailed);
    EXPECT_NE(run.err.find("is a source: it is not overwritten"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(source), csv);
  }
}

// GDAL's own "ERROR 1:" lines: a CRS that does not exist is said once, in the
// importer's form (the program itself runs: GDAL writes to the process's stderr).
TEST_F(ImportTest, GdalErrorsComeInTheImportersForm) {
  const std::string source = Source("block.geojson", Buildings());
  // The two options word the message differently, so each case carries its own text. The newline
  // at the end shows that nothing follows it on the line.
  const std::pair<const char*, const char*> cases[] = {
      {"--from", "--from EPSG:99999: not a coordinate system GDAL reads\n"},
      {"--to", "--to EPSG:99999 is not a coordinate system GDAL reads\n"}};
  for (const auto& [option, message] : cases) {
    SCOPED_TRACE(option);
    RunningProgram program(OUTLINE_EXTRUDE_IMPORT_EXECUTABLE,
                           {source, "-o", scratch_.File("t.csv"), option, "EPSG:99999"});
    const ProgramResult result = program.Wait();
    EXPECT_EQ(result.exitStatus, ImportFailed);
    // One line, the importer's own.
    EXPECT_EQ(result.standardError.rfind("outline-extrude-import: ", 0), 0u)
        << result.standardError;
    // With the prefix check above, exactly one newline means that no line from GDAL stands before
    // or after the importer's own.
    EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1)
        << result.standardError;
    EXPECT_NE(result.standardError.find(message), std::string::npos) << result.standardError;
  }
}

// Huge numbers formatted into the header line: one line, with the origin, the CRS and
// the newline, and every corner of the outline after it.
TEST_F(ImportTest, HugeNumbersKeepTheHeaderOneLine) {
  const std::string source = scratch_.File("huge.csv");
  // 1.5e38 is still below the largest float, about 3.4e38, so the corners are kept and not skipped
  // as out of range. Written out in full, though, such a number has 39 digits.
  ASSERT_TRUE(
      WriteText(source, "WKT,id\n\"POLYGON((1e38 0,1e38 1e38,1.5e38 1e38,1.5e38 0,1e38 0))\",1\n"));
  const std::string table = scratch_.File("huge-table.csv");
  const CommandRun run = RunImport({source, "-o", table});
  EXPECT_EQ(run.status, ImportWarned) << run.out << run.err;
  const ImportedTable written = ReadImportedTable(table);
  double originX = 0;
  double originY = 0;
  char crs[8] = {};
  // All three fields must be read: a header cut short by a long origin would lose the CRS at its
  // end. %7s fits the 8 bytes of `crs`.
  ASSERT_EQ(std::sscanf(written.header.c_str(), "x,y,z,z2,group # origin %lf %lf %7s", &originX,
                        &originY, crs),
            3)
      << written.header;
  EXPECT_STREQ(crs, "none");
  ASSERT_EQ(written.outlines.size(), 1u);
  EXPECT_EQ(written.outlines[0].size(), 4u);
  // The precision-loss warning keeps its number, code and newline.
  const std::size_t warning = run.out.find("single precision moves a corner by ");
  // The searches below start at this position, so the unit and the code have to come after the
  // text about the moved corner.
  ASSERT_NE(warning, std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" m: import a smaller area", warning), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[precision-loss]\n", warning), std::string::npos) << run.out;
}

// Infinite rows: corners that single precision cannot hold about the origin are skipped
// with a reason; the rest of the source is imported.
TEST_F(ImportTest, CornersBeyondSinglePrecisionAreSkipped) {
  const std::string source = scratch_.File("far.csv");
  // 1e308 fits a double but not a float, and the width of the first polygon, 2e308, is too large
  // even for a double. The second polygon is ordinary and shows that the import goes on after the
  // skip.
  ASSERT_TRUE(WriteText(source,
                        "WKT,id\n\"POLYGON((1e308 0,1e308 10,-1e308 10,-1e308 0,1e308 0))\",1\n"
                        "\"POLYGON((0 0,0 10,10 10,10 0,0 0))\",2\n"));
  const std::string table = scratch_.File("far-table.csv");
  const CommandRun run = RunImport({source, "-o", table});
  EXPECT_EQ(run.status, ImportWarned) << run.out << run.err;
  EXPECT_NE(run.out.find("[out-of-range]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 skipped (out of range 1)"), std::string::npos) << run.out;
  const ImportedTable written = ReadImportedTable(table);
  // Only the second polygon is left. The checker then confirms that no infinite number reached the
  // table.
  ASSERT_EQ(written.outlines.size(), 1u);
  check::TableCheck check;
  ASSERT_TRUE(check::CheckTable(table, check));
  EXPECT_EQ(check.WarningCount(), 0u);
}

// Importer and checker disagreeing on centimetre polygons: the table repeats the first
// corner, so that the reader keeps all four and both call the caps complete.
TEST_F(ImportTest, CentimetrePolygonsKeepEveryCorner) {
  const std::string source = scratch_.File("cm.csv");
  ASSERT_TRUE(WriteText(source, "WKT,id\n\"POLYGON((0 0,0.01 0,0.01 0.01,0 0.01,0 0))\",1\n"));
  const std::string table = scratch_.File("cm-table.csv");
  const CommandRun run = RunImport({source, "-o", table});
  EXPECT_EQ(run.status, ImportClean) << run.out << run.err;
  const ImportedTable written = ReadImportedTable(table);
  ASSERT_EQ(written.outlines.size(), 1u);
  // Four corners and the closing repeat. The builder drops a last row that lies too close to the
  // first; here that takes the repeat, where without it the corner (0.01, 0) would be lost and a
  // triangle left.
  ASSERT_EQ(written.outlines[0].size(), 5u);
  EXPECT_EQ(written.outlines[0].back(), written.outlines[0].front());
  check::TableCheck check;
  ASSERT_TRUE(check::CheckTable(table, check));
  EXPECT_EQ(check.WarningCount(), 0u);
  EXPECT_EQ(check.CompletelyCappedCount(), 1u);
}

TEST_F(ImportTest, TheEarlierTableStaysWhenNoOutlineIsRead) {
  const std::string table = scratch_.File("table.csv");
  // Stands for the result of an earlier run. Its text is no valid table, so any rewriting would
  // show in the comparison at the end.
  ASSERT_TRUE(WriteText(table, "earlier\n"));
  const CommandRun run =
      RunImport({Source("points.geojson", {{PointJson(West, South)}}), "-o", table});
  // Finding no polygon is a warning and not a failure: the source was read, it just held nothing
  // to write.
  EXPECT_EQ(run.status, ImportWarned);
  EXPECT_NE(run.out.find(
                "table.csv: warning: no polygon was read: the table is not written [no-outline]"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(ReadFile(table), "earlier\n");
  EXPECT_EQ(scratch_.RegularFiles(), (std::set<std::string>{"points.geojson", "table.csv"}));
}

// SIGTERM, SIGINT or SIGHUP in the middle of a table: the importer ends by that signal,
// its temporary table is removed and the table of an earlier run stays whole.
TEST_F(ImportTest, SignalWhileImportingLeavesNoTemporaryTableAndTheEarlierTable) {
  // The number is there for time: the import must still be writing when the signal arrives, and a
  // small source could be finished before.
  std::vector<SourceFeature> blocks;  // 8,000 blocks with two courtyards each
  for (int k = 0; k < 8000; ++k) {
    // 200 blocks to a row, 70 m apart eastwards and 50 m northwards. The division of k by 200 is a
    // whole-number one: block 200 starts the second row at (0, 50). The 60 by 40 m blocks keep 10
    // m between them and do not touch.
    const double east = (k % 200) * 70.0;
    const double north = (k / 200) * 50.0;
    blocks.push_back({PolygonJson({Rectangle(east, north, 60, 40, false),
                                   Rectangle(east + 10, north + 10, 15, 20, true),
                                   Rectangle(east + 35, north + 10, 15, 20, true)})});
  }
  const std::string source = Source("blocks.geojson", blocks);
  const std::string table = scratch_.File("blocks.csv");
  // SIGQUIT, SIGPIPE and SIGXFSZ left the temporary table behind.
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(signalNumber));
    // Written anew for each signal, so that a table damaged in one round cannot affect the next.
    ASSERT_TRUE(WriteText(table, "earlier\n"));
    ProgramRun inScratch;
    inScratch.directory = scratch_.Path();
    // The signal goes to a child process: sent to this one, it would end the test program itself.
    RunningProgram program(OUTLINE_EXTRUDE_IMPORT_EXECUTABLE, {source, "-o", table}, inScratch);
    bool writing = false;  // the temporary table has begun to fill
    // Looks every 5 ms, up to 3000 times, so about 15 seconds at least before it gives up. It
    // waits for a hidden file with content, since an empty one would only show that the table had
    // been opened.
    for (int wait = 0; wait < 3000 && !writing; ++wait) {
      for (const std::string& name : HiddenEntries(scratch_.Path())) {
        std::error_code error;
        writing = writing || std::filesystem::file_size(scratch_.Path() / name, error) > 0;
      }
      if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(writing) << "the table was never begun";
    kill(program.Pid(), signalNumber);
    const ProgramResult result = program.Wait();

    // The importer must die by the signal itself and not exit with a status of its own, so that
    // whoever started it can tell it was stopped.
    EXPECT_EQ(result.signal, signalNumber) << result.standardError;
    EXPECT_TRUE(HiddenEntries(scratch_.Path()).empty());
    EXPECT_EQ(ReadFile(table), "earlier\n");
  }
}

TEST_F(ImportTest, ATableThatCannotBeWrittenFails) {
  const CommandRun run =
      RunImport({Source("city.geojson", Buildings()), "-o", scratch_.File("missing/folder.csv")});
  // The folder named "missing" does not exist and is not created for the table. The name ends in
  // .csv, so the failure comes from the writing and not from the check of the name.
  EXPECT_EQ(run.status, ImportFailed);
  EXPECT_NE(run.err.find("folder.csv: cannot be written"), std::string::npos) << run.err;
}

TEST_F(ImportTest, AFailedWriteToStandardOutputFails) {
  // Each write to /dev/full fails for lack of space. A short report may sit in the stream's buffer
  // until it is flushed, so the importer has to look for errors after flushing and not only after
  // printing.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  const CommandRun run =
      RunImport({Source("city.geojson", Buildings()), "-o", scratch_.File("city.csv")}, full);
  EXPECT_EQ(run.status, ImportFailed);
  EXPECT_NE(run.err.find("standard output: cannot be written"), std::string::npos) << run.err;
}

TEST(ImportCommand, HelpAndVersion) {
  const CommandRun help = RunImport({"--help"});
  EXPECT_EQ(help.status, ImportClean);
  EXPECT_EQ(help.out.rfind("usage: outline-extrude-import", 0), 0u);
  const CommandRun version = RunImport({"--version"});
  EXPECT_EQ(version.status, ImportClean);
  // The compiler joins the adjacent literals, so the version macro must be defined as a quoted
  // string.
  EXPECT_EQ(version.out, "outline-extrude-import " OUTLINE_EXTRUDE_VERSION_FOR_TESTS "\n");
}

// Tables are named after the source and, for a source of several layers, the layer.
TEST(ImportCommand, TableNames) {
  EXPECT_EQ(TableNameFor("data/city.gpkg", "buildings", false), "city.csv");
  EXPECT_EQ(TableNameFor("data/city.gpkg", "buildings", true), "city-buildings.csv");
  EXPECT_EQ(TableNameFor("shapes/", "roofs", false), "shapes.csv");
  // The space, the slash and the newline each become an underscore, so a layer's name can neither
  // point into another folder nor break a line.
  EXPECT_EQ(TableNameFor("a b.geojson", "x/y\n", true), "a_b-x_y_.csv");
  // The leading dot is part of the name and starts no extension; taken as one, it would leave
  // nothing before ".csv".
  EXPECT_EQ(TableNameFor(".hidden", "l", false), ".hidden.csv");
}

}  // namespace
}  // namespace outline_extrude::import
