#include "mesh/cap_triangulation.h"

#include "support/polygon_shapes.h"
#include "support/reference_cap_triangulation.h"
#include "support/refused_outlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace outline_extrude {

namespace {

using CapFunction = bool (*)(const Outline&, vtkPoints*, vtkCellArray*);

struct Clipper {
  const char* name;
  CapFunction triangulate;
};

// The worked examples hold for the optimised clipper and for the plain reference alike.
const Clipper Clippers[] = {
    {"TriangulateCaps", &TriangulateCaps},
    {"ReferenceTriangulateCaps", &ReferenceTriangulateCaps},
};

// Rows are plan positions; row k has bottom id 2k and top id 2k + 1.
struct CapCase {
  const char* name;
  PlanPolygon rows;
  std::vector<Triangle> expected;
};

const CapCase CapCases[] = {
    // One pass: window (2, 3, 0), then (0, 1, 2); two ids are left.
    {"ClockwiseSquare",
     {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
     {{4, 0, 6}, {5, 7, 1}, {0, 4, 2}, {1, 3, 5}}},
    // The tips at positions 5 and 1 go first; the inner corner (1, 1) is reflex.
    {"ClockwiseL",
     {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}},
     {{8, 0, 10}, {9, 11, 1}, {0, 4, 2}, {1, 3, 5}, {6, 0, 8}, {7, 9, 1}, {0, 6, 4}, {1, 5, 7}}},
    // The inner corners block the tips at positions 7 and 0 in the first pass.
    {"ClockwiseU",
     {{0, 0}, {0, 3}, {1, 3}, {1, 1}, {2, 1}, {2, 3}, {3, 3}, {3, 0}},
     {{0, 4, 2},
      {1, 3, 5},
      {8, 12, 10},
      {9, 11, 13},
      {0, 6, 4},
      {1, 5, 7},
      {8, 14, 12},
      {9, 13, 15},
      {8, 0, 14},
      {9, 15, 1},
      {0, 8, 6},
      {1, 7, 9}}},
    // First pass: the four corners; second pass: two of the four midpoints.
    {"SquareWithMidpoints",
     {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}},
     {{14, 2, 0},
      {15, 1, 3},
      {2, 6, 4},
      {3, 5, 7},
      {6, 10, 8},
      {7, 9, 11},
      {10, 14, 12},
      {11, 13, 15},
      {10, 2, 14},
      {11, 15, 3},
      {2, 10, 6},
      {3, 7, 11}}},
    // Three ids are capped with no geometric test, whatever their shape.
    {"ThreeIdsClockwise", {{0, 0}, {0, 1}, {1, 0}}, {{0, 4, 2}, {1, 3, 5}}},
    {"ThreeIdsCounterClockwise", {{0, 0}, {1, 0}, {0, 1}}, {{0, 4, 2}, {1, 3, 5}}},
    {"ThreeIdsCollinear", {{0, 0}, {1, 0}, {2, 0}}, {{0, 4, 2}, {1, 3, 5}}},
    {"CounterClockwiseQuadrilateral", {{0, 0}, {2, 0}, {3, 2}, {0, 1}}, {}},
    // Only the inner corner qualifies; its triangle fills the notch outside the outline.
    {"CounterClockwiseL", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {{4, 8, 6}, {5, 7, 9}}},
    {"FourCollinearRows", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {}},
};

TEST(TriangulateCaps, WorkedExamples) {
  for (const Clipper& clipper : Clippers) {
    for (const CapCase& testCase : CapCases) {
      SCOPED_TRACE(std::string(clipper.name) + " " + testCase.name);
      const PrismInput input = MakePrismInput(testCase.rows);
      const auto cells = vtkSmartPointer<vtkCellArray>::New();
      EXPECT_TRUE(clipper.triangulate(input.outline, input.points, cells));
      EXPECT_EQ(TrianglesOf(cells), testCase.expected);
    }
  }
}

TEST(TriangulateCaps, RefusedInputsAppendNothing) {
  for (const Clipper& clipper : Clippers) {
    for (const RefusedOutline& refused : RefusedOutlines) {
      SCOPED_TRACE(std::string(clipper.name) + " " + refused.name);
      const RefusalOutcome outcome = BuildRefusedOutline(clipper.triangulate, refused);
      EXPECT_FALSE(outcome.accepted);
      EXPECT_EQ(outcome.triangles, EarlierTriangles);
    }
  }
}

TEST(AngleBetweenDegrees, NormalisesBothVectorsInPlace) {
  double u[3] = {2, 0, 0};
  double v[3] = {0, 3, 0};
  EXPECT_DOUBLE_EQ(AngleBetweenDegrees(u, v), 90);
  EXPECT_EQ(std::vector<double>(u, u + 3), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{0, 1, 0}));
}

TEST(AngleBetweenDegrees, OppositeVectorsAreHalfATurnApart) {
  double u[3] = {1, 0, 0};
  double v[3] = {-1, 0, 0};
  EXPECT_DOUBLE_EQ(AngleBetweenDegrees(u, v), 180);
}

// Differential tests: TriangulateCaps must emit exactly the reference's triangle list.

std::string Describe(const std::vector<Triangle>& triangles, std::size_t index) {
  if (index >= triangles.size()) return "none (" + std::to_string(triangles.size()) + " in all)";
  std::ostringstream text;
  text << "(" << triangles[index][0] << ", " << triangles[index][1] << ", " << triangles[index][2]
       << ")";
  return text.str();
}

::testing::AssertionResult SameAsReference(const PlanPolygon& polygon) {
  const PrismInput input = MakePrismInput(polygon);
  const auto optimisedCells = vtkSmartPointer<vtkCellArray>::New();
  const auto referenceCells = vtkSmartPointer<vtkCellArray>::New();
  const bool optimisedResult = TriangulateCaps(input.outline, input.points, optimisedCells);
  const bool referenceResult =
      ReferenceTriangulateCaps(input.outline, input.points, referenceCells);
  const std::vector<Triangle> optimised = TrianglesOf(optimisedCells);
  const std::vector<Triangle> reference = TrianglesOf(referenceCells);
  if (optimisedResult != referenceResult) {
    return ::testing::AssertionFailure()
           << "results differ: " << optimisedResult << " vs " << referenceResult;
  }
  const auto mismatch =
      std::mismatch(optimised.begin(), optimised.end(), reference.begin(), reference.end());
  if (mismatch.first == optimised.end() && mismatch.second == reference.end()) {
    return ::testing::AssertionSuccess();
  }
  const auto index = static_cast<std::size_t>(mismatch.first - optimised.begin());
  return ::testing::AssertionFailure()
         << polygon.size() << " corners: first differing triangle " << index << ": optimised "
         << Describe(optimised, index) << ", reference " << Describe(reference, index);
}

// Window (2, 3, 4): its AB comes to rest only when the first emptiness test normalises
// it again, and the corner lying on C (position 5) blocks with AB at rest but not with
// AB as that first test sees it.
TEST(TriangulateCapsMatchesReference, AbAtRestOnlyAfterItsFirstRenormalisation) {
  const PlanPolygon polygon = {{-16.3577957, -4.44507313}, {-28.5793247, -11.4181728},
                               {-34.3587952, -6.95109606}, {-39.6906815, 0.906793892},
                               {-32.6494141, 0.451279134}, {-32.6494141, 0.451279134},
                               {-24.5027905, 2.38998985}};
  EXPECT_TRUE(SameAsReference(polygon));
}

// The ring tables of a folder, sorted by name; none when there is no such folder.
std::vector<std::filesystem::path> RingTablesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> tables;
  if (!std::filesystem::is_directory(folder)) return tables;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".csv") tables.push_back(entry.path());
  }
  std::sort(tables.begin(), tables.end());
  return tables;
}

// The project's own rings (tests/data/rings, made by make_rings.py there) on every
// clone, and the real-world rings of the shared data folder beside the project where it
// is present.
TEST(TriangulateCapsMatchesReference, OnRingTables) {
  std::vector<std::filesystem::path> tables = RingTablesIn(OUTLINE_EXTRUDE_TEST_DATA "/rings");
  ASSERT_GE(tables.size(), 4u);
  const std::vector<std::filesystem::path> shared = RingTablesIn(OUTLINE_EXTRUDE_RINGS_DIR);
  tables.insert(tables.end(), shared.begin(), shared.end());
  for (const auto& table : tables) {
    const PlanPolygon ring = ReadRingTable(table.string());
    ASSERT_GE(ring.size(), 3u) << table;
    EXPECT_TRUE(SameAsReference(ring)) << table;
  }
}

TEST(TriangulateCapsMatchesReference, OnGeneratedShapes) {
  for (const int corners : {40, 41, 203, 1000}) {
    EXPECT_TRUE(SameAsReference(CombPolygon(corners))) << "comb of " << corners;
    EXPECT_TRUE(SameAsReference(ZigzagPolygon(corners))) << "zigzag of " << corners;
    EXPECT_TRUE(SameAsReference(SpiralBandPolygon(corners))) << "spiral band of " << corners;
  }
}

// Degraders of a generated polygon, each applied now and then.

// Repeats a few corners in place (coincident neighbours).
void RepeatCorners(std::mt19937& random, PlanPolygon& polygon) {
  for (int repeat = 1 + static_cast<int>(random() % 3); repeat > 0; --repeat) {
    const auto at = polygon.begin() + static_cast<long>(random() % polygon.size());
    polygon.insert(at, *at);
  }
}

// Inserts the midpoints of a few edges (collinear corners).
void AddMidpoints(std::mt19937& random, PlanPolygon& polygon) {
  for (int midpoint = 1 + static_cast<int>(random() % 4); midpoint > 0; --midpoint) {
    const std::size_t k = random() % polygon.size();
    const auto& here = polygon[k];
    const auto& next = polygon[(k + 1) % polygon.size()];
    const std::array<double, 2> middle = {(here[0] + next[0]) / 2, (here[1] + next[1]) / 2};
    polygon.insert(polygon.begin() + static_cast<long>(k + 1), middle);
  }
}

// Moves a corner onto another, usually not neighbouring, one (coincident points).
void MergeCorners(std::mt19937& random, PlanPolygon& polygon) {
  const std::size_t moved = random() % polygon.size();
  polygon[moved] = polygon[random() % polygon.size()];
}

// Snaps every corner to a grid of about eight steps across: collinear runs, coincident
// corners and crossing edges.
void SnapToCoarseGrid(PlanPolygon& polygon) {
  double minX = polygon[0][0], maxX = minX, minY = polygon[0][1], maxY = minY;
  for (const auto& corner : polygon) {
    minX = std::min(minX, corner[0]);
    maxX = std::max(maxX, corner[0]);
    minY = std::min(minY, corner[1]);
    maxY = std::max(maxY, corner[1]);
  }
  const double step = std::max(maxX - minX, maxY - minY) / 8;
  for (auto& corner : polygon) {
    corner = {std::round(corner[0] / step), std::round(corner[1] / step)};
  }
}

// Shifts the polygon far from the origin, where the stored floats keep only a sixteenth
// of a unit: nearby corners merge or fall into line.
void MoveFarAway(PlanPolygon& polygon) {
  for (auto& corner : polygon) corner = {corner[0] + 1e6, corner[1] - 1e6};
}

// Sends one coordinate of a corner to infinity, as a table value beyond float range does.
void MoveCornerToInfinity(std::mt19937& random, PlanPolygon& polygon) {
  const double infinity = std::numeric_limits<double>::infinity();
  auto& corner = polygon[random() % polygon.size()];
  const std::size_t axis = random() % 2;
  corner[axis] = random() % 2 == 0 ? infinity : -infinity;
}

PlanPolygon RandomTestPolygon(std::uint32_t seed) {
  std::mt19937 random(seed);
  // Mostly small; now and then large enough for the optimised clipper's spatial index.
  const int corners = static_cast<int>(random() % 8 == 0 ? 48 + random() % 400 : 3 + random() % 60);
  PlanPolygon polygon =
      random() % 2 == 0 ? RandomSimplePolygon(random, corners) : RandomStarPolygon(random, corners);
  if (random() % 5 == 0) SnapToCoarseGrid(polygon);
  if (random() % 8 == 0) MoveFarAway(polygon);
  if (random() % 4 == 0) AddMidpoints(random, polygon);
  if (random() % 4 == 0) RepeatCorners(random, polygon);
  if (random() % 5 == 0) MergeCorners(random, polygon);
  if (random() % 5 == 0) std::reverse(polygon.begin(), polygon.end());
  if (random() % 16 == 0) MoveCornerToInfinity(random, polygon);
  return polygon;
}

TEST(TriangulateCapsMatchesReference, OnRandomPolygons) {
  for (std::uint32_t seed = 1; seed <= 4000; ++seed) {
    EXPECT_TRUE(SameAsReference(RandomTestPolygon(seed))) << "seed " << seed;
  }
}

}  // namespace

}  // namespace outline_extrude
