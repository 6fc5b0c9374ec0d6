// Feature parts: the polygon parts that one geometry gives, oriented and in single
// precision, or why it gives none; and the own validity test that spares GEOS.
#include "import/feature_parts.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <ogr_geometry.h>

#include <memory>
#include <ostream>

namespace outline_extrude::import {
namespace {

// `skipped` and `parts` go together: a case either has an empty `skipped` and at least one part,
// or names a reason and expects 0 parts.
struct PartsCase {
  const char* name;
  const char* wkt;
  std::optional<SkipReason> skipped;
  std::size_t parts;
  // Exteriors and holes are counted together. HoleRunningClockwise has a counter-clockwise
  // exterior and a clockwise hole, both against the wanted sense, so it expects 2.
  std::size_t ringsReversed;
  bool repaired;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct when a test fails.
void PrintTo(const PartsCase& partsCase, std::ostream* out) { *out << partsCase.name; }

// Touching is not crossing: the hole of HoleTouchingTheExterior meets the exterior only at (0, 2),
// so the part is taken without repair. That hole runs clockwise, hence its one reversed ring. The
// bowties do cross themselves, and their repair gives one part for each lobe.
const PartsCase PartsCases[] = {
    {"ClockwiseSquare", "POLYGON ((0 0,0 1,1 1,1 0,0 0))", {}, 1, 0, false},
    {"CounterClockwiseSquare", "POLYGON ((0 0,1 0,1 1,0 1,0 0))", {}, 1, 1, false},
    {"HoleRunningClockwise",
     "POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,2 4,4 4,4 2,2 2))",
     {},
     1,
     2,
     false},
    {"RepeatedCorners", "POLYGON ((0 0,0 1,0 1,1 1,1 0,0 0,0 0))", {}, 1, 0, false},
    {"ThreeDimensional", "POLYGON Z ((0 0 5,0 1 5,1 1 5,1 0 5,0 0 5))", {}, 1, 0, false},
    {"MultiPolygon",
     "MULTIPOLYGON (((0 0,0 1,1 1,1 0,0 0)),((2 0,2 1,3 1,3 0,2 0)))",
     {},
     2,
     0,
     false},
    {"PolygonInACollection",
     "GEOMETRYCOLLECTION (POINT (0 0),POLYGON ((0 0,0 1,1 1,1 0,0 0)))",
     {},
     1,
     0,
     false},
    {"CurvedPolygon", "CURVEPOLYGON (CIRCULARSTRING (0 0,1 1,2 0,1 -1,0 0))", {}, 1, 0, false},
    {"HoleTouchingTheExterior",
     "POLYGON ((0 0,0 4,4 4,4 0,0 0),(0 2,2 3,2 1,0 2))",
     {},
     1,
     1,
     false},
    // A symmetric bowtie has a shoelace sum of 0, but is no polygon without area.
    {"SymmetricBowtie", "POLYGON ((0 0,2 2,2 0,0 2,0 0))", {}, 2, 0, true},
    {"UnequalBowtie", "POLYGON ((0 0,2 2,2 0,0 1,0 0))", {}, 2, 0, true},
    {"Point", "POINT (1 2)", SkipPoint, 0, 0, false},
    {"MultiPoint", "MULTIPOINT ((1 2),(3 4))", SkipPoint, 0, 0, false},
    {"Line", "LINESTRING (0 0,1 1)", SkipLine, 0, 0, false},
    {"Empty", "POLYGON EMPTY", SkipEmpty, 0, 0, false},
    {"CollectionOfLines", "GEOMETRYCOLLECTION (LINESTRING (0 0,1 1))", SkipLine, 0, 0, false},
    {"Surface", "TIN (((0 0 0,0 1 0,1 0 0,0 0 0)))", SkipOtherType, 0, 0, false},
    {"ZeroArea", "POLYGON ((0 0,1 1,2 2,0 0))", SkipZeroArea, 0, 0, false},
    {"SpikeOnly", "POLYGON ((0 0,1 0,0 0,1 0,0 0))", SkipZeroArea, 0, 0, false},
};

class PartsTest : public testing::TestWithParam<PartsCase> {};

TEST_P(PartsTest, GivesItsPartsOrSaysWhyNot) {
  const PartsCase& expected = GetParam();
  // GDAL hands over a new geometry that the caller must free, so the raw pointer goes into a
  // `unique_ptr` as soon as the parse is known to have succeeded.
  OGRGeometry* parsed = nullptr;
  ASSERT_EQ(OGRGeometryFactory::createFromWkt(expected.wkt, nullptr, &parsed), OGRERR_NONE);
  const std::unique_ptr<OGRGeometry> geometry(parsed);
  FeaturePartReader reader(nullptr, {0, 0});
  const FeatureParts read = reader.Read(geometry.get());
  EXPECT_EQ(read.skipped, expected.skipped);
  EXPECT_EQ(read.parts.size(), expected.parts);
  EXPECT_EQ(read.ringsReversed, expected.ringsReversed);
  EXPECT_EQ(!read.repairReason.empty(), expected.repaired) << read.repairReason;
  // Skipped cases have no parts and pass through here without a check. For the others the sign
  // gives the direction: negative is clockwise.
  for (const PolygonPart& part : read.parts) {
    EXPECT_LT(TwiceSignedArea(part.exterior), 0) << "exterior clockwise";
    for (const PlanRing& hole : part.holes)
      EXPECT_GT(TwiceSignedArea(hole), 0) << "hole counter-clockwise";
  }
}

// GoogleTest refuses test names that repeat or hold anything but letters, digits and underscores,
// so keep the `name` of a new case in that form.
INSTANTIATE_TEST_SUITE_P(Geometries, PartsTest, testing::ValuesIn(PartsCases), NamedAfterCase());

TEST(Parts, OriginSubtractedAndSinglePrecisionMeasured) {
  OGRGeometry* parsed = nullptr;
  ASSERT_EQ(OGRGeometryFactory::createFromWkt(
                "POLYGON ((500000.1 6650000.2,500000.1 6650010.2,500010.1 6650010.2,"
                "500010.1 6650000.2,500000.1 6650000.2))",
                nullptr, &parsed),
            OGRERR_NONE);
  const std::unique_ptr<OGRGeometry> geometry(parsed);
  FeaturePartReader nearOrigin(nullptr, {500000, 6650000});
  const FeatureParts near = nearOrigin.Read(geometry.get());
  ASSERT_EQ(near.parts.size(), 1u);
  // 500000.1 - 500000 is not exactly 0.1 in double precision, so the expected value takes the same
  // subtraction before it is rounded.
  EXPECT_EQ(near.parts[0].exterior[0].x, SinglePrecision(500000.1 - 500000));
  EXPECT_LT(near.largestRounding, 1e-5);
  // Floats near 6650000 lie 0.5 apart, so about the origin (0, 0) the northing 6650000.2 becomes
  // 6650000, a shift of 0.2. About the near origin the same corner is 0.2 and loses almost
  // nothing.
  FeaturePartReader farFromOrigin(nullptr, {0, 0});
  EXPECT_GT(farFromOrigin.Read(geometry.get()).largestRounding, PrecisionLimit);
}

// Both texts give the same counter-clockwise square, begun at (1, 1) and at (0, 1). Reversing
// alone would leave them with different first corners; starting at the least corner makes the
// results equal.
TEST(Parts, AnyRingStartsAtItsLeastCorner) {
  for (const char* wkt : {"POLYGON ((1 1,0 1,0 0,1 0,1 1))", "POLYGON ((0 1,0 0,1 0,1 1,0 1))"}) {
    OGRGeometry* parsed = nullptr;
    ASSERT_EQ(OGRGeometryFactory::createFromWkt(wkt, nullptr, &parsed), OGRERR_NONE);
    const std::unique_ptr<OGRGeometry> geometry(parsed);
    const FeatureParts read = FeaturePartReader(nullptr, {0, 0}).Read(geometry.get());
    ASSERT_EQ(read.parts.size(), 1u);
    const PlanRing expected{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // The text lists five points, but a ring is kept without its closing repeat. The size is
    // asserted first because the loop indexes up to 3.
    ASSERT_EQ(read.parts[0].exterior.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(read.parts[0].exterior[k].x, expected[k].x) << wkt;
      EXPECT_EQ(read.parts[0].exterior[k].y, expected[k].y) << wkt;
    }
  }
}

struct ValidityCase {
  const char* name;
  PolygonPart part;
  // False means only that the cheap test cannot vouch for the part: the ring of 40 corners is a
  // valid polygon and still expects false.
  bool clearlyValid;
};

void PrintTo(const ValidityCase& validityCase, std::ostream* out) { *out << validityCase.name; }

// The angle falls by 0.1 radian a step, so the ring runs clockwise. 40 corners end at -3.9, short
// of a full turn; more than 63 would pass -6.28 and overlap the start.
PlanRing ManyCorners(int count) {
  PlanRing ring;
  for (int k = 0; k < count; ++k) ring.push_back({std::cos(-k * 0.1), std::sin(-k * 0.1)});
  return ring;
}

// These parts bypass the reader, so they are written as it would give them: no closing repeat, and
// holes counter-clockwise. HoleOutside and HoleInAHole have no edges that meet, yet must be turned
// down: the place of a hole counts too.
const ValidityCase ValidityCases[] = {
    {"Square", {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {}}, true},
    {"HoleInside", {{{0, 0}, {0, 4}, {4, 4}, {4, 0}}, {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}}}, true},
    {"HoleOutside", {{{0, 0}, {0, 4}, {4, 4}, {4, 0}}, {{{5, 1}, {6, 1}, {6, 2}, {5, 2}}}}, false},
    {"HoleInAHole",
     {{{0, 0}, {0, 9}, {9, 9}, {9, 0}},
      {{{1, 1}, {8, 1}, {8, 8}, {1, 8}}, {{3, 3}, {4, 3}, {4, 4}, {3, 4}}}},
     false},
    {"Bowtie", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, {}}, false},
    {"TouchingItself", {{{0, 0}, {0, 2}, {1, 1}, {2, 2}, {2, 0}, {1, 1}}, {}}, false},
    {"FoldingBack", {{{0, 0}, {0, 2}, {0, 1}, {1, 1}}, {}}, false},
    {"TooManyEdgesToTellCheaply", {ManyCorners(40), {}}, false},
};

class ValidityTest : public testing::TestWithParam<ValidityCase> {};

TEST_P(ValidityTest, ClearlyValidOnlyWhenNoEdgesMeet) {
  EXPECT_EQ(IsClearlyValid(GetParam().part), GetParam().clearlyValid);
}

INSTANTIATE_TEST_SUITE_P(Parts, ValidityTest, testing::ValuesIn(ValidityCases), NamedAfterCase());

}  // namespace
}  // namespace outline_extrude::import
