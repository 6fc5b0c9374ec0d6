// Hole bridging: every tricky part gets an outline that the converter's own clipper
// (TriangulateCaps, through CapCoverage) caps completely, with the polygon's area;
// and a bridge that can be walked is not enough by itself.
#include "import/hole_bridging.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>

namespace outline_extrude::import {
namespace {

// Clockwise seen from +Z, as an exterior must run.
PlanRing Box(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

// Counter-clockwise, as a hole must run.
PlanRing HoleBox(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A counter-clockwise square standing on a corner, its corners `r` from the centre.
PlanRing Diamond(double cx, double cy, double r) {
  return {{cx + r, cy}, {cx, cy + r}, {cx - r, cy}, {cx, cy - r}};
}

double PolygonArea(const PolygonPart& part) {
  double twiceArea = -TwiceSignedArea(part.exterior);
  for (const PlanRing& hole : part.holes) twiceArea -= TwiceSignedArea(hole);
  return twiceArea / 2;
}

// The outline holds the part's area in complete caps, and every corner of the part.
void ExpectCoveredOutline(const PolygonPart& part, const PartOutline& outline) {
  ASSERT_TRUE(outline.capsCovered);
  CapCoverage coverage;
  ASSERT_TRUE(coverage.CoversOutline(outline.corners));
  const auto cornerCount = static_cast<long>(outline.corners.size());
  EXPECT_EQ(coverage.CapTriangleCount(), 2 * (cornerCount - 2));
  EXPECT_NEAR(coverage.BottomCapArea(), PolygonArea(part), 1e-6 * PolygonArea(part));
  const auto holds = [&](Plan corner) {
    return std::any_of(outline.corners.begin(), outline.corners.end(),
                       [&](Plan kept) { return kept.x == corner.x && kept.y == corner.y; });
  };
  EXPECT_TRUE(std::all_of(part.exterior.begin(), part.exterior.end(), holds));
  for (const PlanRing& hole : part.holes) EXPECT_TRUE(std::all_of(hole.begin(), hole.end(), holds));
}

struct PartCase {
  const char* name;
  PolygonPart part;
};

void PrintTo(const PartCase& partCase, std::ostream* out) { *out << partCase.name; }

PolygonPart GridOfHoles(int side) {
  PolygonPart part{Box(0, 0, 10.0 * side, 10.0 * side), {}};
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j)
      part.holes.push_back(HoleBox(10 * i + 3, 10 * j + 3, 10 * i + 7, 10 * j + 7));
  }
  return part;
}

const PartCase PartCases[] = {
    {"NoHole", {Box(0, 0, 10, 10), {}}},
    {"OneSquareHole", {Box(0, 0, 10, 10), {HoleBox(4, 4, 6, 6)}}},
    {"TwoHoles", {Box(0, 0, 30, 10), {HoleBox(3, 3, 7, 7), HoleBox(20, 2, 27, 8)}}},
    {"GridOfNineHoles", GridOfHoles(3)},
    {"HoleTouchingAnExteriorEdge", {Box(0, 0, 40, 30), {Diamond(25, 5, 5)}}},
    {"HoleTouchingAReflexExteriorCorner",
     {{{0, 0}, {0, 30}, {40, 30}, {40, 0}, {20, 10}}, {Diamond(20, 15, 5)}}},
    {"HolesTouchingEachOther", {Box(0, 0, 40, 30), {Diamond(15, 15, 5), Diamond(25, 15, 5)}}},
    // Two holes touching at a corner where their sides run on in line, one of them
    // touching the exterior too: no bridges joined from the west give complete caps.
    {"HolesTouchingInLineAndTheExterior",
     {Box(0, 0, 30, 40), {Diamond(15, 25, 5), Diamond(25, 25, 5)}}},
    {"EightHolesSomeTouchingTheExterior",
     {Box(0, 0, 50, 20),
      {Diamond(5, 5, 4), Diamond(5, 15, 4), Diamond(15, 5, 3), Diamond(15, 15, 4),
       Diamond(25, 15, 1), HoleBox(31, 3, 37, 8), Diamond(35, 15, 5), Diamond(45, 15, 4)}}},
    {"ThreeHolesInARow",
     {Box(0, 0, 50, 30), {Diamond(15, 15, 5), Diamond(25, 15, 5), Diamond(35, 15, 5)}}},
    // Both holes lie nearest to the exterior corner (0, 0): two bridges may share it.
    {"HolesSharingTheirNearestExteriorCorner",
     {Box(0, 0, 100, 100), {HoleBox(5, 20, 10, 25), HoleBox(20, 5, 25, 10)}}},
    // Corners in line along the exterior's sides, and a hole in line with them.
    {"CollinearCorners",
     {{{0, 0}, {0, 5}, {0, 10}, {5, 10}, {10, 10}, {10, 5}, {10, 0}, {5, 0}},
      {{{2, 5}, {5, 2}, {8, 5}, {5, 8}}}}},
    {"HoleInLineWithExteriorCorners",
     {{{0, 0}, {0, 4}, {0, 6}, {0, 10}, {10, 10}, {10, 6}, {10, 4}, {10, 0}},
      {HoleBox(2, 4, 8, 6)}}},
    {"ConcaveHoleInAUShape",
     {{{0, 0}, {0, 20}, {8, 20}, {8, 8}, {12, 8}, {12, 20}, {20, 20}, {20, 0}},
      {{{2, 2}, {6, 2}, {6, 4}, {4, 4}, {4, 6}, {2, 6}}}}},
};

class BridgingTest : public testing::TestWithParam<PartCase> {};

TEST_P(BridgingTest, CapsCoverThePartAndLeaveTheHolesOpen) {
  CapCoverage coverage;
  const PolygonPart& part = GetParam().part;
  ExpectCoveredOutline(part, OutlineOfPart(part, coverage));
}

INSTANTIATE_TEST_SUITE_P(TrickyParts, BridgingTest, testing::ValuesIn(PartCases), NamedAfterCase());

// A float-exact value in [0, 1) from 24 random bits.
double UnitRandom(std::mt19937& random) { return static_cast<double>(random() >> 8) / 16777216.0; }

// Round parts of 24 to 63 corners with up to six holes (squares and rounded ones of 3 to
// 10 corners) that touch neither the exterior nor each other.
PolygonPart RandomPart(std::mt19937& random) {
  constexpr double Pi = 3.14159265358979323846;
  const auto ring = [&](double cx, double cy, double radius, int corners, double sense,
                        bool rough) {
    PlanRing corners_;
    for (int k = 0; k < corners; ++k) {
      const double angle = sense * 2 * Pi * k / corners;
      const double r = radius * (rough ? 0.8 + 0.2 * UnitRandom(random) : 1);
      corners_.push_back(
          {SinglePrecision(cx + r * std::cos(angle)), SinglePrecision(cy + r * std::sin(angle))});
    }
    return corners_;
  };
  PolygonPart part{ring(0, 0, 100, 24 + static_cast<int>(random() % 40), -1, true), {}};
  std::vector<std::array<double, 3>> placed;
  const auto wanted = 1 + random() % 6;
  for (int attempt = 0; attempt < 30 && placed.size() < wanted; ++attempt) {
    const double radius = 3 + static_cast<double>(random() % 20);
    const double cx = static_cast<double>(random() % 120) - 60;
    const double cy = static_cast<double>(random() % 120) - 60;
    if (std::hypot(cx, cy) + 1.42 * radius > 75) continue;
    const bool apart = std::all_of(placed.begin(), placed.end(), [&](const auto& other) {
      return std::hypot(cx - other[0], cy - other[1]) > 1.42 * (radius + other[2]) + 1;
    });
    if (!apart) continue;
    placed.push_back({cx, cy, radius});
    if (random() % 2) {
      part.holes.push_back(HoleBox(cx - radius, cy - radius, cx + radius, cy + radius));
    } else {
      part.holes.push_back(ring(cx, cy, radius, 3 + static_cast<int>(random() % 8), 1, false));
    }
  }
  return part;
}

TEST(Bridging, RandomPartsWithSeveralHolesAreCovered) {
  std::mt19937 random(7);
  CapCoverage coverage;
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const PolygonPart part = RandomPart(random);
    ExpectCoveredOutline(part, OutlineOfPart(part, coverage));
  }
}

// The bridge from the hole's corner (4, 4) to the exterior's corner (0, 10) can be
// walked, but the clipper cannot take the ear at its hole end (reflex there) and stops
// with the caps incomplete: a bridge is chosen by what the clipper makes of it.
TEST(Bridging, AWalkableBridgeWithAReflexHoleEndLeavesTheCapsIncomplete) {
  const PolygonPart part{Box(0, 0, 10, 10), {HoleBox(4, 4, 6, 6)}};
  CapCoverage coverage;
  EXPECT_FALSE(coverage.CoversOutline(JoinedOutline(part, {{0, 0, 1}})));
  ExpectCoveredOutline(part, OutlineOfPart(part, coverage));
}

}  // namespace
}  // namespace outline_extrude::import
