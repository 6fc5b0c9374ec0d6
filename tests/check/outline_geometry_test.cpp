// Outline geometry of the check: the crossing search within its budget, the signed area
// of the corners and the shift single precision gives them.
#include "check/outline_geometry.h"

#include <gtest/gtest.h>

#include <vtkNew.h>
#include <vtkPoints.h>

#include <cmath>
#include <cstdint>

namespace outline_extrude::check {

namespace {

// The crossing search tests every pair of edges while they fit in the table's budget,
// and reports when it did not look.
TEST(OutlineGeometryTest, CrossingsAreSoughtWithinTheBudget) {
  // The bow tie of check_self_crossing.csv, its bottom points at even ids.
  const double plan[][2] = {{0, 0}, {0, 3}, {2, 3}, {2, 1}, {-1, 1}, {-1, 0}};
  vtkNew<vtkPoints> points;
  Outline corners;
  for (const auto& corner : plan) {
    corners.push_back(static_cast<std::int32_t>(points->InsertNextPoint(corner[0], corner[1], 0)));
    points->InsertNextPoint(corner[0], corner[1], 1);
  }
  std::size_t budget = 15;  // 6 edges: 15 pairs
  const PlanDefects sought = FindPlanDefects(corners, points, 3, budget);
  EXPECT_TRUE(sought.crossingsSought);
  EXPECT_EQ(budget, 0u);
  ASSERT_EQ(sought.found.size(), 1u);
  EXPECT_EQ(sought.found[0].kind, PlanDefect::Cross);
  EXPECT_EQ(sought.found[0].first, 0u);
  EXPECT_EQ(sought.found[0].second, 3u);

  const PlanDefects skipped = FindPlanDefects(corners, points, 3, budget);
  EXPECT_FALSE(skipped.crossingsSought);
  EXPECT_TRUE(skipped.found.empty());
}

TEST(OutlineGeometryTest, SignedAreaAndPrecisionShift) {
  vtkNew<vtkPoints> points;
  const double plan[][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  Outline clockwise;
  for (const auto& corner : plan) {
    clockwise.push_back(
        static_cast<std::int32_t>(points->InsertNextPoint(corner[0], corner[1], 0)));
  }
  EXPECT_EQ(TwiceSignedArea(clockwise, points), -2);
  const Outline counterClockwise(clockwise.rbegin(), clockwise.rend());
  EXPECT_EQ(TwiceSignedArea(counterClockwise, points), 2);
  EXPECT_EQ(TwiceSignedArea({clockwise[0], clockwise[1], clockwise[0]}, points), 0);

  // 5400000.1 is stored as 5400000 in single precision; 0.5 exactly.
  const PrecisionShift shift = LargestPrecisionShift({{0.5, 0}, {0.5, 5400000.1}, {10.5, 0}});
  EXPECT_EQ(shift.position, 1u);
  EXPECT_NEAR(shift.largest, 0.1, 1e-9);
  EXPECT_NEAR(shift.outlineSize, std::hypot(10, 5400000.1), 1e-6);
}

}  // namespace

}  // namespace outline_extrude::check
