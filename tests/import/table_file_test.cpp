// Table file: numbers the reader reads back to the same float, the header's form, and
// a table put in place only when complete.
#include "import/table_file.h"

#include "input/number_syntax.h"
#include "support/file_contents.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <random>

namespace outline_extrude::import {
namespace {

// Exercises the writer from single numbers up to whole files. A table goes through Open, one
// WriteOutline per outline, then PutInPlace, and each of the first and last steps reports failure
// through its result and an error text. Until PutInPlace succeeds, the final name must stay absent
// or keep its earlier content, so the tests inspect the scratch folder as well as the text
// written.
TEST(TableFile, NumbersReadBackToTheSameFloatWithoutAnExponent) {
  std::mt19937 random(3);
  // Edge values: 16777217 is 2^24 + 1, which a float cannot hold, so it is stored as 16777216,
  // while the smallest denormal needs dozens of decimals when no exponent is allowed.
  std::vector<float> values{0.0f,
                            -0.0f,
                            0.1f,
                            1e-7f,
                            -1e-30f,
                            123456.789f,
                            16777217.0f,
                            3e38f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max()};
  for (int k = 0; k < 100000; ++k) {
    // Random bit patterns, rather than random values, reach every exponent, denormals included;
    // the fixed seed repeats the same set each run.
    std::uint32_t bits = static_cast<std::uint32_t>(random());
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    // NaN and the infinities are dropped, as the table reader takes them for malformed numbers.
    if (std::isfinite(value)) values.push_back(value);
  }
  for (const float value : values) {
    const std::string text = SinglePrecisionText(value);
    double read = 0;
    // The end pointer must be the end of the text: a partial read would leave characters over.
    ASSERT_EQ(ParseReal(text.data(), text.data() + text.size(), read), text.data() + text.size())
        << text;
    ASSERT_EQ(static_cast<float>(read), value) << text;
    // The reader accepts forms such as 1e2, so the round trip alone would not reveal an exponent.
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
  }
}

TEST(TableFile, WritesTheHeaderAndOutlinesSeparatedByEmptyLines) {
  ScratchDirectory scratch("table_file_test");
  const std::string path = scratch.File("t.csv");
  TableFile table(path);
  std::string error;
  ASSERT_TRUE(table.Open(true, "origin 1000 2000 EPSG:32633", error)) << error;
  RowValues values;
  values.base = 2;
  values.top = 12.5;
  values.group = 7;
  values.bottomColour = {1, 2, 3};
  values.topColour = {4, 5, 6};
  table.WriteOutline({{0, 0}, {0, 1.5}, {1, 1}}, values);
  // Only the group changes, so the second outline's rows differ from the first's in corners and in
  // 8 for 7.
  values.group = 8;
  table.WriteOutline({{5, 5}, {5, 6}, {6, 6}}, values);
  EXPECT_EQ(scratch.RegularFiles("t.csv"), std::set<std::string>{});  // not yet in place
  ASSERT_TRUE(table.PutInPlace(error)) << error;
  // The empty line stands between outlines only: none follows the header or the last row.
  EXPECT_EQ(ReadFile(path),
            "x,y,z,z2,group,r1,g1,b1,r2,g2,b2 # origin 1000 2000 EPSG:32633\n"
            "0,0,2,12.5,7,1,2,3,4,5,6\n0,1.5,2,12.5,7,1,2,3,4,5,6\n1,1,2,12.5,7,1,2,3,4,5,6\n"
            "\n"
            "5,5,2,12.5,8,1,2,3,4,5,6\n5,6,2,12.5,8,1,2,3,4,5,6\n6,6,2,12.5,8,1,2,3,4,5,6\n");
  // The unfiltered listing shows that no temporary file remains.
  EXPECT_EQ(scratch.RegularFiles(), std::set<std::string>{"t.csv"});
}

// A table name of NAME_MAX bytes: the hidden temporary name beside it fits as well.
TEST(TableFile, TableNamesNearNameMaxAreWritten) {
  ScratchDirectory scratch("table_file_test");
  // Where NAME_MAX is 255, these are names of 247 and 255 bytes; lengthening the longer one to
  // form a temporary name would exceed the limit.
  for (const std::size_t length : {NAME_MAX - 8, NAME_MAX}) {
    const std::string name = std::string(length - 4, 'z') + ".csv";
    SCOPED_TRACE(length);
    TableFile table(scratch.File(name));
    std::string error;
    ASSERT_TRUE(table.Open(false, "origin 0 0 none", error)) << error;
    table.WriteOutline({{0, 0}, {0, 1}, {1, 1}}, RowValues{});
    ASSERT_TRUE(table.PutInPlace(error)) << error;
    EXPECT_EQ(scratch.RegularFiles("z").count(name), 1u);
  }
}

TEST(TableFile, AnUnfinishedTableLeavesTheEarlierOne) {
  ScratchDirectory scratch("table_file_test");
  const std::string path = scratch.File("t.csv");
  std::FILE* earlier = std::fopen(path.c_str(), "w");
  std::fputs("earlier\n", earlier);
  std::fclose(earlier);
  {
    // The inner scope destroys the table without PutInPlace, before the folder is checked.
    TableFile table(path);
    std::string error;
    ASSERT_TRUE(table.Open(false, "origin 0 0 none", error));
    table.WriteOutline({{0, 0}, {0, 1}, {1, 1}}, RowValues{});
  }
  EXPECT_EQ(ReadFile(path), "earlier\n");
  // Abandoning the table must also remove its temporary file.
  EXPECT_EQ(scratch.RegularFiles(), std::set<std::string>{"t.csv"});
}

}  // namespace
}  // namespace outline_extrude::import
