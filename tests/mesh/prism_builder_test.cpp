#include "mesh/prism_builder.h"

#include "support/polygon_shapes.h"
#include "support/refused_outlines.h"

#include <gtest/gtest.h>

#include <vtkPolyData.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace outline_extrude {

namespace {

// One table row: plan position and bottom height; the top lies one unit higher.
struct Row {
  double x;
  double y;
  double bottom = 0;
};

using OutlineRows = std::vector<Row>;

struct Table {
  vtkSmartPointer<PrismMesh> mesh;
  OutlineList outlines;
};

// Points as the reader lays them out: row k gives bottom 2k and top 2k + 1, rows
// numbered over all outlines in order.
Table MakeTable(const std::vector<OutlineRows>& outlineRows) {
  Table table{vtkSmartPointer<PrismMesh>::New(), {}};
  auto points = vtkSmartPointer<vtkPoints>::New();
  for (const OutlineRows& rows : outlineRows) {
    Outline outline;
    for (const Row& row : rows) {
      outline.push_back(static_cast<std::int32_t>(points->GetNumberOfPoints()));
      points->InsertNextPoint(row.x, row.y, row.bottom);
      points->InsertNextPoint(row.x, row.y, row.bottom + 1);
    }
    table.outlines.push_back(outline);
  }
  table.mesh->SetPoints(points);
  return table;
}

std::vector<Triangle> Shifted(std::vector<Triangle> triangles, vtkIdType offset) {
  for (Triangle& triangle : triangles) {
    for (vtkIdType& id : triangle) id += offset;
  }
  return triangles;
}

std::vector<Triangle> Joined(std::vector<Triangle> first, const std::vector<Triangle>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

const OutlineRows Square = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
const OutlineRows TriangleRows = {{0, 0}, {0, 1}, {1, 0}};

// Walls edge by edge, then the cap pairs.
const std::vector<Triangle> SquarePrism = {{0, 2, 3}, {0, 3, 1}, {2, 4, 5}, {2, 5, 3},
                                           {4, 6, 7}, {4, 7, 5}, {6, 0, 1}, {6, 1, 7},
                                           {4, 0, 6}, {5, 7, 1}, {0, 4, 2}, {1, 3, 5}};
const std::vector<Triangle> TrianglePrism = {{0, 2, 3}, {0, 3, 1}, {2, 4, 5}, {2, 5, 3},
                                             {4, 0, 1}, {4, 1, 5}, {0, 4, 2}, {1, 3, 5}};
const std::vector<Triangle> PentagonWalls = {{0, 2, 3}, {0, 3, 1}, {2, 4, 5}, {2, 5, 3}, {4, 6, 7},
                                             {4, 7, 5}, {6, 8, 9}, {6, 9, 7}, {8, 0, 1}, {8, 1, 9}};

struct BuildCase {
  const char* name;
  std::vector<OutlineRows> outlines;
  std::vector<Triangle> expected;
};

const BuildCase BuildCases[] = {
    {"ClockwiseUnitSquare", {Square}, SquarePrism},
    // Ids 8 and 9 stay in the mesh, used by no triangle.
    {"ClosingRepeatDropped", {{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}}, SquarePrism},
    {"NearClosingRepeatDropped", {{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0.005, 0}}}, SquarePrism},
    // 0.02 away is another corner: a pentagon.
    {"FarRowKept",
     {{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0.02, 0}}},
     Joined(PentagonWalls, {{8, 2, 0}, {9, 1, 3}, {2, 6, 4}, {3, 5, 7}, {2, 8, 6}, {3, 7, 9}})},
    // The height counts: the fifth row coincides with the first in plan only.
    {"RepeatAtOtherHeightKept",
     {{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0, 0.5}}},
     Joined(PentagonWalls, {{0, 4, 2}, {1, 3, 5}, {0, 6, 4}, {1, 5, 7}, {0, 8, 6}, {1, 7, 9}})},
    {"Triangle", {TriangleRows}, TrianglePrism},
    {"TwoOutlinesInOrder", {Square, TriangleRows}, Joined(SquarePrism, Shifted(TrianglePrism, 8))},
    {"TwoRowOutlinePassedOver", {{{5, 5}, {6, 6}}, TriangleRows}, Shifted(TrianglePrism, 4)},
    {"AllOutlinesShort", {{{5, 5}}, {{0, 0}, {1, 1}}}, {}},
    // Three rows whose last closes the outline leave two corners: passed over too.
    {"ThreeRowsClosingRepeatPassedOver",
     {{{0, 0}, {0, 1}, {0, 0}}, TriangleRows},
     Shifted(TrianglePrism, 6)},
};

TEST(BuildPrismMesh, WorkedExamples) {
  for (const BuildCase& testCase : BuildCases) {
    SCOPED_TRACE(testCase.name);
    const Table table = MakeTable(testCase.outlines);
    vtkCellArray* before = table.mesh->GetPolys();
    ASSERT_TRUE(BuildPrismMesh(table.outlines, table.mesh));
    EXPECT_NE(table.mesh->GetPolys(), before);  // a list of its own, also when empty
    EXPECT_EQ(TrianglesOf(table.mesh->GetPolys()), testCase.expected);
  }
}

// A failed build leaves the mesh's polygon list as it was: none for a fresh mesh, the
// earlier list for a mesh built before.
TEST(BuildPrismMesh, FailureLeavesTheMeshAsItWas) {
  for (const bool builtBefore : {false, true}) {
    SCOPED_TRACE(builtBefore ? "built before" : "fresh");
    Table table = MakeTable({Square, TriangleRows});
    if (builtBefore) {
      ASSERT_TRUE(BuildPrismMesh(table.outlines, table.mesh));
    }
    vtkCellArray* before = table.mesh->GetPolys();
    const std::vector<Triangle> trianglesBefore = TrianglesOf(before);

    OutlineList outOfRange = table.outlines;
    outOfRange[1].back() = static_cast<std::int32_t>(table.mesh->GetNumberOfPoints());
    EXPECT_FALSE(BuildPrismMesh(outOfRange, table.mesh));
    EXPECT_FALSE(BuildPrismMesh({}, table.mesh));
    EXPECT_EQ(table.mesh->GetPolys(), before);
    EXPECT_EQ(TrianglesOf(table.mesh->GetPolys()), trianglesBefore);
  }
}

TEST(BuildPrismMesh, RefusesAMissingMeshOrPoints) {
  const Table table = MakeTable({Square});
  EXPECT_FALSE(BuildPrismMesh(table.outlines, nullptr));
  const auto withoutPoints = vtkSmartPointer<PrismMesh>::New();
  EXPECT_FALSE(BuildPrismMesh(table.outlines, withoutPoints));
  EXPECT_EQ(withoutPoints->GetNumberOfPolys(), 0);
}

TEST(AddSideWalls, RefusalsLeaveTheCellArrayUnchanged) {
  for (const RefusedOutline& refused : RefusedOutlines) {
    SCOPED_TRACE(refused.name);
    const RefusalOutcome outcome = BuildRefusedOutline(AddSideWalls, refused);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(outcome.triangles, EarlierTriangles);
  }
}

// Property test: every generated clockwise simple polygon becomes a closed prism whose
// normals all point inwards and whose bottom cap covers exactly the polygon.

using Point = std::array<double, 3>;

Point Minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Point Cross(const Point& u, const Point& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// (p1 - p0) x (p2 - p0) of a triangle of the mesh.
Point RightHandNormal(PrismMesh* mesh, const Triangle& triangle) {
  Point corner[3];
  for (int k = 0; k < 3; ++k) mesh->GetPoint(triangle[k], corner[k].data());
  return Cross(Minus(corner[1], corner[0]), Minus(corner[2], corner[0]));
}

double Turn(const std::array<double, 2>& o, const std::array<double, 2>& a,
            const std::array<double, 2>& b) {
  return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

// True when the segments p-q and r-s share a point (touching counts).
bool SegmentsMeet(const std::array<double, 2>& p, const std::array<double, 2>& q,
                  const std::array<double, 2>& r, const std::array<double, 2>& s) {
  const double d1 = Turn(p, q, r), d2 = Turn(p, q, s), d3 = Turn(r, s, p), d4 = Turn(r, s, q);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
    return true;
  }
  const auto onSegment = [](const std::array<double, 2>& a, const std::array<double, 2>& b,
                            const std::array<double, 2>& c) {
    return Turn(a, b, c) == 0 && std::min(a[0], b[0]) <= c[0] && c[0] <= std::max(a[0], b[0]) &&
           std::min(a[1], b[1]) <= c[1] && c[1] <= std::max(a[1], b[1]);
  };
  return onSegment(p, q, r) || onSegment(p, q, s) || onSegment(r, s, p) || onSegment(r, s, q);
}

// No two edges meet except neighbours at their shared corner.
bool IsSimple(const PlanPolygon& polygon) {
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      if (SegmentsMeet(polygon[i], polygon[i + 1], polygon[j], polygon[(j + 1) % n])) return false;
    }
  }
  return true;
}

// Checks the prism of one polygon; the outline's bottom ids are 0, 2, 4, ...
void ExpectClosedInwardPrism(const PlanPolygon& polygon) {
  ASSERT_LT(SignedArea(polygon), 0) << "not clockwise";
  ASSERT_TRUE(IsSimple(polygon)) << "not simple";
  const PrismInput input = MakePrismInput(polygon);
  const auto mesh = vtkSmartPointer<PrismMesh>::New();
  mesh->SetPoints(input.points);
  ASSERT_TRUE(BuildPrismMesh({input.outline}, mesh));
  const std::vector<Triangle> triangles = TrianglesOf(mesh->GetPolys());
  const std::size_t m = polygon.size();
  ASSERT_EQ(triangles.size(), 2 * m + 2 * (m - 2)) << "caps incomplete";

  // Walls: triangles 2j and 2j + 1 stand on edge j, and for a clockwise outline the
  // inside lies to the right of the edge, along (dy, -dx).
  for (std::size_t j = 0; j < m; ++j) {
    const auto& from = polygon[j];
    const auto& to = polygon[(j + 1) % m];
    const Point inward = {to[1] - from[1], from[0] - to[0], 0};
    for (std::size_t k = 2 * j; k < 2 * j + 2; ++k) {
      const Point normal = RightHandNormal(mesh, triangles[k]);
      EXPECT_GT(normal[0] * inward[0] + normal[1] * inward[1], 0) << "wall triangle " << k;
      EXPECT_EQ(normal[2], 0) << "wall triangle " << k;
    }
  }
  // Caps: the bottom's normals point up (counter-clockwise from +Z), the top's down.
  double bottomArea = 0;
  for (std::size_t k = 2 * m; k < triangles.size(); ++k) {
    const Point normal = RightHandNormal(mesh, triangles[k]);
    const bool bottom = (k - 2 * m) % 2 == 0;
    EXPECT_GT(bottom ? normal[2] : -normal[2], 0) << "cap triangle " << k;
    if (bottom) bottomArea += normal[2] / 2;
  }
  EXPECT_NEAR(bottomArea, -SignedArea(polygon), 1e-9 * -SignedArea(polygon));

  // Closed and consistently wound: each directed edge once, its reverse once.
  std::map<std::pair<vtkIdType, vtkIdType>, int> edgeUses;
  for (const Triangle& triangle : triangles) {
    for (int k = 0; k < 3; ++k) ++edgeUses[{triangle[k], triangle[(k + 1) % 3]}];
  }
  for (const auto& [edge, uses] : edgeUses) {
    EXPECT_EQ(uses, 1) << "edge " << edge.first << "-" << edge.second;
    const auto reverse = edgeUses.find({edge.second, edge.first});
    EXPECT_TRUE(reverse != edgeUses.end() && reverse->second == 1)
        << "edge " << edge.first << "-" << edge.second << " has no single reverse";
  }
}

TEST(BuildPrismMesh, ClockwiseSimplePolygonsBecomeClosedInwardPrisms) {
  for (const int corners : {4, 5, 6, 7, 12, 33, 80}) {
    SCOPED_TRACE("corners " + std::to_string(corners));
    ExpectClosedInwardPrism(CombPolygon(corners));
    ExpectClosedInwardPrism(ZigzagPolygon(corners));
    ExpectClosedInwardPrism(SpiralBandPolygon(corners));
  }
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const int corners = 3 + static_cast<int>(random() % 80);
    ExpectClosedInwardPrism(RandomSimplePolygon(random, corners));
    ExpectClosedInwardPrism(RandomStarPolygon(random, corners));
  }
}

}  // namespace

}  // namespace outline_extrude
