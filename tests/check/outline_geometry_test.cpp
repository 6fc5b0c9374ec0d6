// Outline geometry of the check: the crossing search within its budget, the signed area
// of the corners, the shift single precision and the .vtk's six digits give them, and
// caps that fold over.
#include "check/outline_geometry.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

// The rounding stands in for the legacy writer's "%g": it must give the same values.
TEST(OutlineGeometryTest, SixSignificantDigitsAsTheVtkTextHasThem) {
  for (const double value : {0.0, 1.0, -2.5, 0.1234567, 123.4567, 1000001.0, 500000.09375,
                             5400000.1, -999999.7, 1234567890.0, 3.0e-7}) {
    SCOPED_TRACE(value);
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    EXPECT_DOUBLE_EQ(SixSignificantDigits(value), std::strtod(text, nullptr));
  }
}

// A bowtie's caps have all their triangles, facing both ways; a square's cover it once.
TEST(OutlineGeometryTest, FoldedCapsFaceBothWaysOrCoverTooMuch) {
  const struct {
    const char* name;
    std::vector<std::array<double, 2>> plan;
    bool folds;
  } cases[] = {
      {"Square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, false},
      {"Bowtie", {{0, 0}, {2, 2}, {2, 0}, {0, 1}}, true},
      {"SymmetricBowtie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, true},
  };
  for (const auto& shape : cases) {
    SCOPED_TRACE(shape.name);
    vtkNew<vtkPoints> points;
    Outline corners;
    for (const auto& corner : shape.plan) {
      corners.push_back(
          static_cast<std::int32_t>(points->InsertNextPoint(corner[0], corner[1], 0)));
      points->InsertNextPoint(corner[0], corner[1], 1);
    }
    vtkNew<vtkCellArray> caps;
    ASSERT_EQ(CapTriangleCount(corners, points, caps), 4);
    EXPECT_EQ(CapsFold(BottomCapCover(caps, points), TwiceSignedArea(corners, points)),
              shape.folds);
  }
}

}  // namespace

}  // namespace outline_extrude::check
