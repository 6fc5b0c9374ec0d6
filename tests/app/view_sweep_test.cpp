// View sweep without rendering: the rotated copy each view is drawn from.
#include "app/view_sweep.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkIntArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>

#include <array>
#include <cmath>
#include <string>

namespace outline_extrude {

namespace {

// The loop in LeavesTheMeshPointsAsTheyWere uses each value for x and y and its negative for z,
// giving the turns (-30, -30, 30), (0, 0, 0) and (30, 30, -30).
constexpr int AngleValuesDegrees[] = {-30, 0, 30};

using Point = std::array<double, 3>;

// Three unit points on the axes, one triangle, and the "Group" and "RGB" point arrays
// a PrismMesh carries.
vtkSmartPointer<vtkPolyData> AxisTriangle() {
  auto points = vtkSmartPointer<vtkPoints>::New();
  points->InsertNextPoint(1, 0, 0);
  points->InsertNextPoint(0, 1, 0);
  points->InsertNextPoint(0, 0, 1);
  auto triangles = vtkSmartPointer<vtkCellArray>::New();
  const vtkIdType corners[] = {0, 1, 2};
  triangles->InsertNextCell(3, corners);
  auto group = vtkSmartPointer<vtkIntArray>::New();
  group->SetName("Group");
  group->SetNumberOfComponents(1);
  auto colours = vtkSmartPointer<vtkUnsignedCharArray>::New();
  colours->SetName("RGB");
  colours->SetNumberOfComponents(3);
  // Values differ from point to point, so data that reached the wrong point would show: point 1
  // gets group 8 and colour (10, 101, 254), point 2 gets group 9 and (20, 102, 253).
  for (int id = 0; id < 3; ++id) {
    group->InsertNextTuple1(7 + id);
    colours->InsertNextTuple3(10 * id, 100 + id, 255 - id);
  }
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  mesh->SetPoints(points);
  mesh->SetPolys(triangles);
  mesh->GetPointData()->AddArray(group);
  mesh->GetPointData()->AddArray(colours);
  // Has to follow AddArray, because VTK looks the name up among the arrays already there;
  // GetScalars() then returns "RGB".
  mesh->GetPointData()->SetActiveScalars("RGB");
  return mesh;
}

// Copies the coordinates into an array of its own, so two results can be held and compared; the
// GetPoint overload that returns a pointer lends a buffer which a later call may overwrite.
Point PointOf(vtkPolyData* mesh, vtkIdType id) {
  Point position{};
  mesh->GetPoint(id, position.data());
  return position;
}

struct RotationCase {
  const char* name;
  vtkIdType pointId;  // in AxisTriangle
  int angleXDegrees, angleYDegrees, angleZDegrees;
  Point expected;
};

// Stands above RotationCases because the table's expected values are computed from it, and globals
// of one source file that are set at start-up are set in order of declaration.
const double Root3 = std::sqrt(3.0);

// The cases about one axis fix the sign of each turn, the mixed ones the order. ZThenYThenX takes
// (1, 0, 0) by -30 about z to (sqrt3/2, -1/2, 0), about y to (3/4, -1/2, sqrt3/4), and about x to
// (3/4, -sqrt3/8, 5/8).
const RotationCase RotationCases[] = {
    // About z first, then x: turned about x first it would end at (sqrt3/2, 1/2, 0).
    {"ZThenXOfUnitX", 0, 30, 0, 30, {Root3 / 2, Root3 / 4, 0.25}},
    {"AboutXOnly", 1, 30, 0, 0, {0, Root3 / 2, 0.5}},
    {"NegativeAboutX", 1, -30, 0, 0, {0, Root3 / 2, -0.5}},
    {"AboutYOnly", 0, 0, 30, 0, {Root3 / 2, 0, -0.5}},
    {"AboutZOnly", 0, 0, 0, 30, {Root3 / 2, 0.5, 0}},
    {"ZThenYThenX", 0, -30, -30, -30, {0.75, -Root3 / 8, 0.625}},
    {"UnrotatedView", 2, 0, 0, 0, {0, 0, 1}},
};

TEST(RotatedCopy, TurnsAboutZThenYThenXAboutTheWorldAxes) {
  const vtkSmartPointer<vtkPolyData> mesh = AxisTriangle();
  for (const RotationCase& rotation : RotationCases) {
    SCOPED_TRACE(rotation.name);
    const vtkSmartPointer<vtkPolyData> copy =
        RotatedCopy(mesh, rotation.angleXDegrees, rotation.angleYDegrees, rotation.angleZDegrees);
    const Point turned = PointOf(copy, rotation.pointId);
    for (int axis = 0; axis < 3; ++axis) {
      // Sines and cosines are rounded, and vtkPoints holds single precision by default, so an
      // exact comparison would not do here.
      EXPECT_NEAR(turned[axis], rotation.expected[axis], 1e-6) << "axis " << axis;
    }
  }
}

TEST(RotatedCopy, CarriesTrianglesAndPointDataOver) {
  const vtkSmartPointer<vtkPolyData> mesh = AxisTriangle();
  const vtkSmartPointer<vtkPolyData> copy = RotatedCopy(mesh, 30, -30, 30);

  // The ASSERT checks guard the loop below, which reads points 0 to 2 and goes through both array
  // pointers; a failure there must end the test before they are used.
  ASSERT_EQ(copy->GetNumberOfPoints(), 3);
  EXPECT_EQ(copy->GetNumberOfPolys(), 1);
  vtkDataArray* group = copy->GetPointData()->GetArray("Group");
  ASSERT_NE(group, nullptr);
  vtkDataArray* colours = copy->GetPointData()->GetScalars();
  ASSERT_NE(colours, nullptr);
  EXPECT_STREQ(colours->GetName(), "RGB");
  ASSERT_EQ(colours->GetNumberOfComponents(), 3);
  for (vtkIdType id = 0; id < 3; ++id) {
    EXPECT_EQ(group->GetTuple1(id), 7.0 + static_cast<double>(id));
    EXPECT_EQ(colours->GetComponent(id, 0), 10.0 * static_cast<double>(id));
    EXPECT_EQ(colours->GetComponent(id, 1), 100.0 + static_cast<double>(id));
    EXPECT_EQ(colours->GetComponent(id, 2), 255.0 - static_cast<double>(id));
  }
}

TEST(RotatedCopy, LeavesTheMeshPointsAsTheyWere) {
  const vtkSmartPointer<vtkPolyData> mesh = AxisTriangle();
  for (const int angleDegrees : AngleValuesDegrees) {
    // The returned copy is dropped at once: only what the call does to its input matters here.
    RotatedCopy(mesh, angleDegrees, angleDegrees, -angleDegrees);
  }
  // Exact comparison holds because 0 and 1 have no rounding error, even in single precision.
  EXPECT_EQ(PointOf(mesh, 0), (Point{1, 0, 0}));
  EXPECT_EQ(PointOf(mesh, 1), (Point{0, 1, 0}));
  EXPECT_EQ(PointOf(mesh, 2), (Point{0, 0, 1}));
  // Compares pointers, not values: the active scalars must still be the very array named "RGB".
  EXPECT_EQ(mesh->GetPointData()->GetScalars(), mesh->GetPointData()->GetArray("RGB"));
}

}  // namespace

}  // namespace outline_extrude
