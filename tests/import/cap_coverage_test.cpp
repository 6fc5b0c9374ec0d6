// Cap coverage: what the converter's caps make of an outline the importer would write.
#include "import/cap_coverage.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <ostream>

namespace outline_extrude::import {
namespace {

struct CoverageCase {
  const char* name;
  PlanRing corners;
  bool covered;
};

void PrintTo(const CoverageCase& coverageCase, std::ostream* out) { *out << coverageCase.name; }

const CoverageCase CoverageCases[] = {
    {"ClockwiseSquare", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
    {"ClockwiseL", {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}, true},
    // The clipper finds no ear in a counter-clockwise outline.
    {"CounterClockwiseSquare", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false},
    // The prism builder drops a last corner that repeats the first.
    {"ClosingRepeat", {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, false},
    // Three corners are capped with no test: a counter-clockwise triangle's caps fold.
    // Centimetre outlines: kept whole behind a closing row (see the test below).
    {"CentimetreSquare", {{0, 0}, {0, 0.01f}, {0.01f, 0.01f}, {0.01f, 0}}, true},
    {"CounterClockwiseTriangle", {{0, 0}, {1, 0}, {0, 1}}, false},
    // An unequal bowtie: complete in count, but its triangles fold over each other.
    {"UnequalBowtie", {{0, 0}, {2, 2}, {2, 0}, {0, 1}}, false},
    {"Collinear", {{0, 0}, {1, 1}, {2, 2}}, false},
};

class CoverageTest : public testing::TestWithParam<CoverageCase> {};

TEST_P(CoverageTest, CoversOnlyWhatTheConverterCapsCompletely) {
  CapCoverage coverage;
  EXPECT_EQ(coverage.CoversOutline(GetParam().corners), GetParam().covered);
}

INSTANTIATE_TEST_SUITE_P(Outlines, CoverageTest, testing::ValuesIn(CoverageCases),
                         NamedAfterCase());

TEST(Coverage, CountsTheTrianglesAndTheAreaOfTheBottomCap) {
  CapCoverage coverage;
  ASSERT_TRUE(coverage.CoversOutline({{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}));
  EXPECT_EQ(coverage.CapTriangleCount(), 8);
  EXPECT_DOUBLE_EQ(coverage.BottomCapArea(), 3);
}

// Centimetre outlines: the last corner lies within the builder's closing distance of the
// first, so the table repeats the first after it; a larger outline needs no such row.
TEST(Coverage, CentimetreOutlinesNeedAClosingRow) {
  CapCoverage coverage;
  ASSERT_TRUE(coverage.CoversOutline({{0, 0}, {0, 0.01f}, {0.01f, 0.01f}, {0.01f, 0}}));
  EXPECT_TRUE(coverage.ClosingRowNeeded());
  ASSERT_TRUE(coverage.CoversOutline({{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  EXPECT_FALSE(coverage.ClosingRowNeeded());
}

TEST(Coverage, SinglePrecisionIsTheNearestFloat) {
  EXPECT_EQ(SinglePrecision(0.1), static_cast<double>(0.1f));
  EXPECT_EQ(SinglePrecision(16777217), 16777216);
}

}  // namespace
}  // namespace outline_extrude::import
