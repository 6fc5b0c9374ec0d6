// Outline table reader: tables written to temporary files (or taken from tests/data) are
// read, and the points, the "Group" and "RGB" arrays and the outline list are compared
// with the rows each table should give.
#include "input/outline_table_reader.h"

#include "support/case_names.h"
#include "support/file_contents.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkIntArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>

#include <sys/stat.h>

#include <array>
#include <clocale>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace outline_extrude {

namespace {

using Colour = std::array<int, 3>;
constexpr Colour White{255, 255, 255};
constexpr Colour Red{255, 0, 0};
constexpr Colour Blue{0, 0, 255};

// What one data row should put in the mesh: its bottom and top point and their values.
struct RowResult {
  double x, y, z, z2;
  std::int32_t group;
  Colour bottom, top;
};

// A row of coordinates alone: top at the bottom height, group 0, both points white.
RowResult Plain(double x, double y, double z) { return {x, y, z, z, 0, White, White}; }

struct ReaderCase {
  const char* name;
  std::string table;
  std::vector<RowResult> rows;
  OutlineList outlines;
};

void PrintTo(const ReaderCase& readerCase, std::ostream* out) { *out << readerCase.name; }

const char* const ScratchPrefix = "outline_table_reader_";

// Writes `text` byte for byte into a file of `directory`; returns its path.
std::string Write(const ScratchDirectory& directory, const std::string& fileName,
                  const std::string& text) {
  const std::string path = directory.File(fileName);
  WriteFile(path, text);
  return path;
}

std::string FixturePath(const std::string& fileName) {
  return std::string(OUTLINE_EXTRUDE_TEST_DATA) + "/" + fileName;
}

// The position as the mesh keeps it: read in double, stored in single precision.
double Stored(double value) { return static_cast<double>(static_cast<float>(value)); }

void ExpectPoint(vtkPoints* points, vtkIdType id, double x, double y, double z) {
  double position[3];
  points->GetPoint(id, position);
  EXPECT_EQ(position[0], Stored(x)) << "point " << id;
  EXPECT_EQ(position[1], Stored(y)) << "point " << id;
  EXPECT_EQ(position[2], Stored(z)) << "point " << id;
}

Colour ColourOf(vtkUnsignedCharArray* rgb, vtkIdType id) {
  const unsigned char* tuple = rgb->GetPointer(3 * id);
  return {tuple[0], tuple[1], tuple[2]};
}

// The mesh holds exactly `rows`, two points each, with "Group" and then "RGB" (the
// active scalars) as its point arrays, and the reader found `expectedOutlines`.
void ExpectTableRead(PrismMesh* mesh, const OutlineList& outlines,
                     const std::vector<RowResult>& rows, const OutlineList& expectedOutlines) {
  EXPECT_EQ(outlines, expectedOutlines);
  vtkPoints* points = mesh->GetPoints();
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->GetDataType(), VTK_FLOAT);
  const auto pointCount = static_cast<vtkIdType>(2 * rows.size());
  ASSERT_EQ(points->GetNumberOfPoints(), pointCount);

  vtkPointData* pointData = mesh->GetPointData();
  ASSERT_EQ(pointData->GetNumberOfArrays(), 2);
  EXPECT_STREQ(pointData->GetArrayName(0), "Group");
  EXPECT_STREQ(pointData->GetArrayName(1), "RGB");
  auto* group = vtkIntArray::SafeDownCast(pointData->GetArray("Group"));
  auto* rgb = vtkUnsignedCharArray::SafeDownCast(pointData->GetArray("RGB"));
  ASSERT_NE(group, nullptr);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(pointData->GetScalars(), rgb);
  ASSERT_EQ(group->GetNumberOfComponents(), 1);
  ASSERT_EQ(rgb->GetNumberOfComponents(), 3);
  ASSERT_EQ(group->GetNumberOfTuples(), pointCount);
  ASSERT_EQ(rgb->GetNumberOfTuples(), pointCount);

  for (std::size_t k = 0; k < rows.size(); ++k) {
    const RowResult& row = rows[k];
    const auto bottomId = static_cast<vtkIdType>(2 * k);
    const vtkIdType topId = bottomId + 1;
    ExpectPoint(points, bottomId, row.x, row.y, row.z);
    ExpectPoint(points, topId, row.x, row.y, row.z2);
    EXPECT_EQ(group->GetValue(bottomId), row.group) << "row " << k;
    EXPECT_EQ(group->GetValue(topId), row.group) << "row " << k;
    EXPECT_EQ(ColourOf(rgb, bottomId), row.bottom) << "row " << k;
    EXPECT_EQ(ColourOf(rgb, topId), row.top) << "row " << k;
  }
}

// Every case is one whole file; "h" is its header line unless the case is about it.
const ReaderCase ReaderCases[] = {
    // Single rows after the header.
    {"CoordinatesOnly", "h\n1,2,3\n", {Plain(1, 2, 3)}, {{0}}},
    {"BottomColourCopiedToTop", "h\n0,0,0,10,7,255,0,0\n", {{0, 0, 0, 10, 7, Red, Red}}, {{0}}},
    {"BothColours", "h\n0,0,0,10,7,255,0,0,0,0,255\n", {{0, 0, 0, 10, 7, Red, Blue}}, {{0}}},
    {"BottomRedAbove255WhitensBoth",
     "h\n0,0,0,10,7,256,0,0,0,0,255\n",
     {{0, 0, 0, 10, 7, White, White}},
     {{0}}},
    {"NegativeTopGreenCopiesBottom",
     "h\n0,0,0,10,7,255,0,0,0,-1,255\n",
     {{0, 0, 0, 10, 7, Red, Red}},
     {{0}}},
    {"SemicolonSeparators",
     "h\n0;0;0;10;7;255;0;0;0;0;255\n",
     {{0, 0, 0, 10, 7, Red, Blue}},
     {{0}}},
    {"SpacesAroundFieldsAndSeparators",
     "h\n 0 , 0 , 0 , 10 , 7 , 255 , 0 , 0 , 0 , 0 , 255 \n",
     {{0, 0, 0, 10, 7, Red, Blue}},
     {{0}}},
    {"TabsAndOtherWhiteSpace",
     "h\n\t0\t,\v0\f,0\r,10 ,\t7,255,0,0,0,0,255\t\n",
     {{0, 0, 0, 10, 7, Red, Blue}},
     {{0}}},
    {"MissingZIsABreak", "h\n0,0,,10,7\n", {}, {}},
    {"EmptyTopHeightStopsTheLine", "h\n0,0,0,,7,255,0,0\n", {Plain(0, 0, 0)}, {{0}}},
    {"DecimalPointInGroupIsTheSeparator",
     "h\n0,0,0,10,1.0,255,0,0,0,0,255\n",
     {{0, 0, 0, 10, 1, {0, 255, 0}, {0, 0, 0}}},
     {{0}}},
    {"DecimalCommasSplitFields", "h\n1,5;2,5;0;3\n", {{1, 5, 2, 5, 0, White, White}}, {{0}}},
    {"MissingValueInXIsABreak", "h\n-9999999,0,0,10\n", {}, {}},
    {"MissingValueWrittenAsRealIsABreak", "h\n0,-9999999.0,0\n", {}, {}},
    {"MissingValueInTopHeightTakesZ", "h\n0,0,0,-9999999\n", {Plain(0, 0, 0)}, {{0}}},
    {"ColourComponentsZeroAnd255AreValid",
     "h\n0,0,0,1,2,0,255,0,255,0,0\n",
     {{0, 0, 0, 1, 2, {0, 255, 0}, {255, 0, 0}}},
     {{0}}},
    {"IncompleteTopColourCopiesBottom",
     "h\n0,0,0,1,2,1,2,3,4,5\n",
     {{0, 0, 0, 1, 2, {1, 2, 3}, {1, 2, 3}}},
     {{0}}},
    {"TextAfterTheEleventhFieldIgnored",
     "h\n0,0,0,10,7,255,0,0,0,0,255,9,x\"\n",
     {{0, 0, 0, 10, 7, Red, Blue}},
     {{0}}},
    {"SeparatorMayChangeFromFieldToField",
     "h\n0;0|0:10#7/255@0!0\n",
     {{0, 0, 0, 10, 7, Red, Red}},
     {{0}}},
    {"SpaceIsNoSeparator", "h\n1 2 3 4 5 6\n", {Plain(1, 3, 5)}, {{0}}},
    {"QuotedFieldsAreABreak", "h\n\"0\",\"0\",\"0\"\n", {}, {}},
    {"NegativeGroupKept",
     "h\n0,0,0,1,-2147483648,1,2,3\n",
     {{0, 0, 0, 1, std::numeric_limits<std::int32_t>::min(), {1, 2, 3}, {1, 2, 3}}},
     {{0}}},
    {"PointsKeptInSinglePrecision",
     "h\n0.1,0.2,0.3,0.7\n",
     {{0.1, 0.2, 0.3, 0.7, 0, White, White}},
     {{0}}},

    // Number syntax: "C" reals and 32-bit integers; what is malformed stops the line.
    {"ExponentForms", "h\n1e2,2.5E+1,-25e-1,.5e1\n", {{100, 25, -2.5, 5, 0, White, White}}, {{0}}},
    {"PointBeforeOrAfterTheDigits",
     "h\n.5,5.,-.5,+5.\n",
     {{0.5, 5, -0.5, 5, 0, White, White}},
     {{0}}},
    {"PlusSignsAccepted", "h\n+5,+0,+1,+2,+7,+255,+0,+0\n", {{5, 0, 1, 2, 7, Red, Red}}, {{0}}},
    {"LonePointIsMalformed", "h\n0,0,1,.,7,255,0,0\n", {Plain(0, 0, 1)}, {{0}}},
    {"ExponentWithoutDigitsIsMalformed", "h\n0,0,1,2e,7,255,0,0\n", {Plain(0, 0, 1)}, {{0}}},
    {"SignedExponentWithoutDigitsIsMalformed", "h\n0,0,1,2E+,7,255,0,0\n", {Plain(0, 0, 1)}, {{0}}},
    {"ExponentWithoutDigitsInXIsABreak", "h\n1e,0,0\n", {}, {}},
    {"NanIsMalformed", "h\n0,0,1,nan,7,255,0,0\n", {Plain(0, 0, 1)}, {{0}}},
    {"InfinityIsMalformed", "h\n0,0,1,inf,7,255,0,0\n", {Plain(0, 0, 1)}, {{0}}},
    {"NegativeInfinityIsMalformed", "h\n0,0,1,-infinity,7,255,0,0\n", {Plain(0, 0, 1)}, {{0}}},
    {"HexReadsZeroThenXIsTheSeparator",
     "h\n0,0,1,0x10,7,255,0,0\n",
     {{0, 0, 1, 0, 10, {7, 255, 0}, {7, 255, 0}}},
     {{0}}},
    {"RealBeyondDoubleRangeIsMalformed", "h\n0,0,1,1e999,7,255,0,0\n", {Plain(0, 0, 1)}, {{0}}},
    {"NegativeRealBeyondDoubleRangeIsMalformed",
     "h\n0,0,1,-1e999,7,255,0,0\n",
     {Plain(0, 0, 1)},
     {{0}}},
    // Coordinates are stored in single precision: what it turns infinite is malformed
    // ("1e39 read as a coordinate"); its largest value still reads.
    {"SinglePrecisionOverflowInXIsABreak", "h\n1e39,0,0,1\n", {}, {}},
    {"SinglePrecisionOverflowInYIsABreak", "h\n0,-1e39,0,1\n", {}, {}},
    {"SinglePrecisionOverflowInZIsABreak", "h\n0,0,3.5e38,1\n", {}, {}},
    {"SinglePrecisionOverflowInZ2IsMalformed",
     "h\n0,0,1,-1e39,7,255,0,0\n",
     {Plain(0, 0, 1)},
     {{0}}},
    {"LargestSinglePrecisionValueReads",
     "h\n0,0,1,3.4028235e38\n",
     {{0, 0, 1, 3.4028235e38, 0, White, White}},
     {{0}}},
    {"UnderflowingRealReadsZero",
     "h\n0,0,1,1e-400,7,255,0,0\n",
     {{0, 0, 1, 0, 7, Red, Red}},
     {{0}}},
    {"DoubleSignInRealIsMalformed", "h\n0,0,1,+-5,7,255,0,0\n", {Plain(0, 0, 1)}, {{0}}},
    {"DoubleSignInIntegerIsMalformed",
     "h\n0,0,1,2,+-7,255,0,0\n",
     {{0, 0, 1, 2, 0, White, White}},
     {{0}}},
    {"IntegerBeyondInt32IsMalformed",
     "h\n0,0,1,2,99999999999999999999,255,0,0\n",
     {{0, 0, 1, 2, 0, White, White}},
     {{0}}},
    {"IntegerJustBeyondInt32IsMalformed",
     "h\n0,0,1,2,2147483648,255,0,0\n",
     {{0, 0, 1, 2, 0, White, White}},
     {{0}}},

    // The header, line ends and outline breaks.
    {"EmptyFile", "", {}, {}},
    {"HeaderOnly", "x,y,z,z2,group,r1,g1,b1,r2,g2,b2\n", {}, {}},
    {"HeaderWithoutLineEnd", "x,y,z", {}, {}},
    {"FirstLineIsLostEvenAsADataRow", "0,0,0\n1,1,1\n", {Plain(1, 1, 1)}, {{0}}},
    {"LastLineWithoutLineEnd", "h\n1,2,3\n4,5,6", {Plain(1, 2, 3), Plain(4, 5, 6)}, {{0, 2}}},
    {"CrLfLineEnds", "h\r\n1,2,3\r\n\r\n4,5,6\r\n", {Plain(1, 2, 3), Plain(4, 5, 6)}, {{0}, {2}}},
    {"BadRowSplitsTheRun",
     "h\n1,0,0\n2,0,0\nx,y,z\n3,0,0\n4,0,0\n",
     {Plain(1, 0, 0), Plain(2, 0, 0), Plain(3, 0, 0), Plain(4, 0, 0)},
     {{0, 2}, {4, 6}}},
    {"SeveralBreaksOpenOneOutline",
     "h\n1,0,0\n\n \t\ntext\n,,,\n\"1\",\"2\",\"3\"\n-9999999,0,0\n2,0,0\n",
     {Plain(1, 0, 0), Plain(2, 0, 0)},
     {{0}, {2}}},
    {"BreaksBeforeTheFirstAndAfterTheLastRow",
     "h\n\n\n1,0,0\n2,0,0\n\n\n",
     {Plain(1, 0, 0), Plain(2, 0, 0)},
     {{0, 2}}},
    {"ThreeRowsEmptyLineThreeRows",
     "h\n0,0,0\n0,1,0\n1,1,0\n\n5,0,0\n5,1,0\n6,1,0\n",
     {Plain(0, 0, 0), Plain(0, 1, 0), Plain(1, 1, 0), Plain(5, 0, 0), Plain(5, 1, 0),
      Plain(6, 1, 0)},
     {{0, 2, 4}, {6, 8, 10}}},
    {"ClosingRepeatRowIsKept",
     "h\n0,0,0\n0,1,0\n1,1,0\n0,0,0\n",
     {Plain(0, 0, 0), Plain(0, 1, 0), Plain(1, 1, 0), Plain(0, 0, 0)},
     {{0, 2, 4, 6}}},
};

class OutlineTableReaderCases : public testing::TestWithParam<ReaderCase> {};

// What an observer was told of each line.
struct ToldLine {
  std::int64_t number;
  TableLineKind kind;
  int fieldsRead;
  std::string stopText;
  bool operator==(const ToldLine& other) const {
    return number == other.number && kind == other.kind && fieldsRead == other.fieldsRead &&
           stopText == other.stopText;
  }
};

void PrintTo(const ToldLine& line, std::ostream* out) {
  *out << "{" << line.number << ", " << static_cast<int>(line.kind) << ", " << line.fieldsRead
       << ", \"" << line.stopText << "\"}";
}

struct LineRecorder : TableLineObserver {
  std::vector<ToldLine> lines;
  std::vector<TableRow> rows;
  void OnLine(const TableLine& line) override {
    lines.push_back(
        {line.number, line.kind, line.fieldsRead, std::string(line.text.substr(line.stopOffset))});
    EXPECT_EQ(line.fields != nullptr, line.kind == TableLineKind::Row);
    if (line.fields) rows.push_back(*line.fields);
  }
};

// Told of every line or not, the reader reads the same.
TEST_P(OutlineTableReaderCases, ReadsRowsAndOutlines) {
  const ReaderCase& readerCase = GetParam();
  const ScratchDirectory directory(ScratchPrefix);
  const std::string path = Write(directory, "table.csv", readerCase.table);
  for (const bool told : {false, true}) {
    SCOPED_TRACE(told ? "with an observer" : "without an observer");
    auto mesh = vtkSmartPointer<PrismMesh>::New();
    OutlineList outlines;
    LineRecorder recorder;
    ASSERT_TRUE(told ? ReadOutlineTable(outlines, mesh, path, recorder)
                     : ReadOutlineTable(outlines, mesh, path));
    ExpectTableRead(mesh, outlines, readerCase.rows, readerCase.outlines);
    EXPECT_EQ(recorder.rows.size(), told ? readerCase.rows.size() : 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, OutlineTableReaderCases, testing::ValuesIn(ReaderCases),
                         NamedAfterCase());

// Line numbers count the header as 1; a row tells where reading stopped and its fields
// before the defaults and the colour rules.
TEST(OutlineTableReader, TellsTheObserverOfEveryLine) {
  const ScratchDirectory directory(ScratchPrefix);
  const std::string path =
      Write(directory, "table.csv", "h\n0,0,0\n\n# note\n1,O,0\r\n1, 2 ,3,4,5,300,1,2,x\n  \n");
  auto mesh = vtkSmartPointer<PrismMesh>::New();
  OutlineList outlines;
  LineRecorder recorder;
  ASSERT_TRUE(ReadOutlineTable(outlines, mesh, path, recorder));
  const std::vector<ToldLine> expected = {
      {2, TableLineKind::Row, 3, ""},         {3, TableLineKind::Empty, 0, ""},
      {4, TableLineKind::Break, 0, "# note"}, {5, TableLineKind::Break, 1, "O,0"},
      {6, TableLineKind::Row, 8, "x"},        {7, TableLineKind::Break, 0, ""},
  };
  EXPECT_EQ(recorder.lines, expected);
  ASSERT_EQ(recorder.rows.size(), 2u);
  EXPECT_EQ(recorder.rows[0].z2, MissingValue);
  EXPECT_EQ(recorder.rows[1].r1, 300);  // as read: the mesh holds white
  EXPECT_EQ(recorder.rows[1].r2, MissingValue);
}

// The three squares of the fixture, read with or without CRs before their LFs.
TEST(OutlineTableReader, CrLfFixtureReadsLikeItsLfCopy) {
  const std::string crlfPath = FixturePath("crlf_lines.csv");
  std::string lfText = ReadFile(crlfPath);
  ASSERT_NE(lfText.find("\r\n"), std::string::npos) << "the fixture lost its CRs";
  for (std::size_t at = lfText.find('\r'); at != std::string::npos; at = lfText.find('\r')) {
    lfText.erase(at, 1);
  }
  const ScratchDirectory directory(ScratchPrefix);
  const std::vector<RowResult> rows = {
      {0, 0, 0, 2, 1, Red, Blue},  {0, 1, 0, 2, 1, Red, Blue},  {1, 1, 0, 2, 1, Red, Blue},
      {3, 0, 1, 1, 2, Blue, Blue}, {3, 1, 1, 1, 2, Blue, Blue}, {4, 1, 1, 1, 2, Blue, Blue},
  };
  for (const std::string& path : {crlfPath, Write(directory, "lf_lines.csv", lfText)}) {
    SCOPED_TRACE(path);
    auto mesh = vtkSmartPointer<PrismMesh>::New();
    OutlineList outlines;
    ASSERT_TRUE(ReadOutlineTable(outlines, mesh, path));
    ExpectTableRead(mesh, outlines, rows, {{0, 2, 4}, {6, 8, 10}});
  }
}

TEST(OutlineTableReader, ReadsALastLineWithoutLineEnd) {
  const std::string path = FixturePath("no_final_newline.csv");
  const std::string text = ReadFile(path);
  ASSERT_FALSE(text.empty());
  ASSERT_NE(text.back(), '\n') << "the fixture gained a final line end";
  auto mesh = vtkSmartPointer<PrismMesh>::New();
  OutlineList outlines;
  ASSERT_TRUE(ReadOutlineTable(outlines, mesh, path));
  ExpectTableRead(mesh, outlines,
                  {{0, 0, 0, 1, 4, Red, Red}, {0, 1, 0, 1, 4, Red, Red}, {1, 1, 0, 1, 4, Red, Red}},
                  {{0, 2, 4}});
}

TEST(OutlineTableReader, HeaderOnlyFixtureGivesEmptyArrays) {
  auto mesh = vtkSmartPointer<PrismMesh>::New();
  OutlineList outlines;
  ASSERT_TRUE(ReadOutlineTable(outlines, mesh, FixturePath("header_only.csv")));
  ExpectTableRead(mesh, outlines, {}, {});
}

// A path that opens as no table leaves the caller's mesh and outlines as they were.
TEST(OutlineTableReader, UnopenablePathLeavesMeshAndOutlinesUntouched) {
  const ScratchDirectory directory(ScratchPrefix);
  std::filesystem::create_directory(directory.File("folder.csv"));
  for (const std::string& path :
       {directory.File("missing.csv"), directory.File("folder.csv"), directory.Path().string()}) {
    SCOPED_TRACE(path);
    auto mesh = vtkSmartPointer<PrismMesh>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->InsertNextPoint(7, 8, 9);
    mesh->SetPoints(points);
    OutlineList outlines = {{42}};

    EXPECT_FALSE(ReadOutlineTable(outlines, mesh, path));
    EXPECT_EQ(mesh->GetPoints(), points.Get());
    EXPECT_EQ(points->GetNumberOfPoints(), 1);
    EXPECT_EQ(mesh->GetPointData()->GetNumberOfArrays(), 0);
    EXPECT_EQ(outlines, (OutlineList{{42}}));
  }
}

// A table that was a link to /dev/zero was read until memory ran out; /dev/null read as an
// empty table. A device is no table: it cannot be opened as one, and is never read.
TEST(OutlineTableReader, LinkToADeviceIsNoTable) {
  const ScratchDirectory directory(ScratchPrefix);
  for (const char* device : {"/dev/zero", "/dev/null"}) {
    SCOPED_TRACE(device);
    const std::string path = directory.File(std::string(device + 5) + ".csv");
    std::filesystem::create_symlink(device, path);
    auto mesh = vtkSmartPointer<PrismMesh>::New();
    OutlineList outlines;

    EXPECT_FALSE(ReadOutlineTable(outlines, mesh, path));
    EXPECT_EQ(mesh->GetPoints(), nullptr);
    EXPECT_TRUE(outlines.empty());
  }
}

// A named pipe with no writer blocked the reader (and the checker) for ever: like a device,
// it is no table, and the reader returns at once.
TEST(OutlineTableReader, NamedPipeIsNoTable) {
  const ScratchDirectory directory(ScratchPrefix);
  const std::string path = directory.File("pipe.csv");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  auto mesh = vtkSmartPointer<PrismMesh>::New();
  OutlineList outlines;

  EXPECT_FALSE(ReadOutlineTable(outlines, mesh, path));
  EXPECT_EQ(mesh->GetPoints(), nullptr);
  EXPECT_TRUE(outlines.empty());
}

TEST(OutlineTableReader, AppendsToTheCallersOutlines) {
  const ScratchDirectory directory(ScratchPrefix);
  const std::string path = Write(directory, "table.csv", "h\n1,2,3\n\n4,5,6\n");
  auto mesh = vtkSmartPointer<PrismMesh>::New();
  OutlineList outlines = {{42}};
  ASSERT_TRUE(ReadOutlineTable(outlines, mesh, path));
  EXPECT_EQ(outlines, (OutlineList{{42}, {0}, {2}}));
}

// Tables larger than any read buffer: lines that straddle two reads, and lines longer
// than a read, still split exactly at their LFs.
TEST(OutlineTableReader, ManyRowsAcrossReads) {
  constexpr int RowCount = 150000;  // about 3 MB
  std::string table = "x,y,z\n";
  for (int row = 0; row < RowCount; ++row) {
    table += std::to_string(row) + ",1.5," + std::to_string(row % 7) + ",2,3,4,5,6\n";
  }
  const ScratchDirectory directory(ScratchPrefix);
  auto mesh = vtkSmartPointer<PrismMesh>::New();
  OutlineList outlines;
  ASSERT_TRUE(ReadOutlineTable(outlines, mesh, Write(directory, "table.csv", table)));
  ASSERT_EQ(outlines.size(), 1u);
  ASSERT_EQ(outlines[0].size(), static_cast<std::size_t>(RowCount));
  vtkPoints* points = mesh->GetPoints();
  for (int row = 0; row < RowCount; ++row) {
    ASSERT_EQ(outlines[0][static_cast<std::size_t>(row)], 2 * row);
    double top[3];
    points->GetPoint(2 * row + 1, top);
    ASSERT_EQ(top[0], row) << "row " << row;
    ASSERT_EQ(top[1], 1.5) << "row " << row;
    ASSERT_EQ(top[2], 2) << "row " << row;
  }
}

// Columns that grow many times over, between outlines of every length from one row up
// and after breaks of both kinds: every point keeps its position, group and colours,
// and every outline its ids.
TEST(OutlineTableReader, ManyOutlinesAcrossColumnGrowth) {
  constexpr int RowCount = 40000;
  std::string table = "x,y,z,z2,group,r1,g1,b1,r2,g2,b2\n";
  std::vector<RowResult> rows;
  OutlineList expectedOutlines;
  for (int row = 0, length = 1; row < RowCount; length = length % 9 + 1) {
    table += length % 2 ? "\n" : "no,row\n";
    expectedOutlines.emplace_back();
    for (int corner = 0; corner < length && row < RowCount; ++corner, ++row) {
      const RowResult result{row * 0.5,
                             -row * 0.25,
                             static_cast<double>(row % 11),
                             static_cast<double>(row % 13 + 20),
                             row % 1000,
                             Colour{row % 256, (row / 256) % 256, corner},
                             Colour{corner, row % 256, 7}};
      table += std::to_string(result.x) + "," + std::to_string(result.y) + "," +
               std::to_string(result.z) + "," + std::to_string(result.z2) + "," +
               std::to_string(result.group);
      for (const Colour& colour : {result.bottom, result.top}) {
        for (const int component : colour) table += "," + std::to_string(component);
      }
      table += "\n";
      rows.push_back(result);
      expectedOutlines.back().push_back(2 * row);
    }
  }
  const ScratchDirectory directory(ScratchPrefix);
  auto mesh = vtkSmartPointer<PrismMesh>::New();
  OutlineList outlines;
  ASSERT_TRUE(ReadOutlineTable(outlines, mesh, Write(directory, "table.csv", table)));
  ExpectTableRead(mesh, outlines, rows, expectedOutlines);
}

TEST(OutlineTableReader, LinesLongerThanAReadAcrossReads) {
  // Each row carries 1.5 MB of ignored text after its eleventh field; the last has no LF.
  const std::string ignoredTail(1500000, 'q');
  std::string table = "x,y,z\n";
  constexpr int RowCount = 5;
  for (int row = 0; row < RowCount; ++row) {
    if (row > 0) table += "\n";
    table += std::to_string(row) + ",0,0,1,2,3,4,5,6,7,8," + ignoredTail;
  }
  const ScratchDirectory directory(ScratchPrefix);
  auto mesh = vtkSmartPointer<PrismMesh>::New();
  OutlineList outlines;
  ASSERT_TRUE(ReadOutlineTable(outlines, mesh, Write(directory, "table.csv", table)));
  std::vector<RowResult> rows;
  for (int row = 0; row < RowCount; ++row) {
    rows.push_back({static_cast<double>(row), 0, 0, 1, 2, {3, 4, 5}, {6, 7, 8}});
  }
  ExpectTableRead(mesh, outlines, rows, {{0, 2, 4, 6, 8}});
}

// Switches the process to a comma-decimal locale (C and C++) for one test.
class CommaDecimalLocale {
 public:
  CommaDecimalLocale() {
    std::locale::global(std::locale("de_DE.UTF-8"));  // throws when not installed
    std::setlocale(LC_ALL, "de_DE.UTF-8");
  }
  ~CommaDecimalLocale() {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
  }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
};

TEST(OutlineTableReader, CommaDecimalLocaleStillReadsDecimalPoints) {
  const ScratchDirectory directory(ScratchPrefix);
  const std::string path =
      Write(directory, "table.csv", "h\n1.5,2.5,0.25,3.75,7,1,2,3\n1e-400,-0.5,1.5E1,2.5e0\n");
  auto mesh = vtkSmartPointer<PrismMesh>::New();
  OutlineList outlines;
  {
    std::optional<CommaDecimalLocale> locale;
    try {
      locale.emplace();
    } catch (const std::runtime_error&) {
      GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    }
    ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));
    ASSERT_TRUE(ReadOutlineTable(outlines, mesh, path));
  }
  ExpectTableRead(
      mesh, outlines,
      {{1.5, 2.5, 0.25, 3.75, 7, {1, 2, 3}, {1, 2, 3}}, {0, -0.5, 15, 2.5, 0, White, White}},
      {{0, 2}});
}

}  // namespace

}  // namespace outline_extrude
