// View sweep with rendering: where a failing picture stops the sweep, which pictures it
// has written by then, and that the mesh is left as it was. Needs an X display.
#include "app/view_sweep.h"
#include "names/stages.h"

#include "input/outline_table_reader.h"
#include "mesh/prism_builder.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <filesystem>
#include <set>
#include <string>

namespace outline_extrude {

namespace {

struct FailingPicture {
  const char* name;
  const char* blockedImage;  // a directory of this name stands where the image would go
  int expectedResult;
  std::set<std::string> expectedImages;
};

// View 5 is -30x-00y-00z: views 1 to 4 come before it.
const FailingPicture FailingPictures[] = {
    {"JpegOfViewFive",
     "t_3D-30x-00y-00z.jpg",
     JpegStage,
     {"t_3D-30x-30y-30z.jpg", "t_3D-30x-30y-30z.png", "t_3D-30x-30y-00z.jpg",
      "t_3D-30x-30y-00z.png", "t_3D-30x-30y+30z.jpg", "t_3D-30x-30y+30z.png",
      "t_3D-30x-00y-30z.jpg", "t_3D-30x-00y-30z.png"}},
    {"PngOfViewFive",
     "t_3D-30x-00y-00z.png",
     PngStage,
     {"t_3D-30x-30y-30z.jpg", "t_3D-30x-30y-30z.png", "t_3D-30x-30y-00z.jpg",
      "t_3D-30x-30y-00z.png", "t_3D-30x-30y+30z.jpg", "t_3D-30x-30y+30z.png",
      "t_3D-30x-00y-30z.jpg", "t_3D-30x-00y-30z.png", "t_3D-30x-00y-00z.jpg"}},
};

TEST(RunViewSweep, StopsAtTheFirstPictureThatFails) {
  for (const FailingPicture& failing : FailingPictures) {
    SCOPED_TRACE(failing.name);
    const ScratchDirectory directory("view_sweep_");
    std::filesystem::create_directory(directory.Path() / failing.blockedImage);
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    OutlineList outlines;
    ASSERT_TRUE(
        ReadOutlineTable(outlines, mesh, OUTLINE_EXTRUDE_TEST_DATA "/one_colour_square.csv"));
    ASSERT_TRUE(BuildPrismMesh(outlines, mesh));
    auto pointsBefore = vtkSmartPointer<vtkPoints>::New();
    pointsBefore->DeepCopy(mesh->GetPoints());

    EXPECT_EQ(RunViewSweep(mesh, (directory.Path() / "t_3D").string()), failing.expectedResult);
    EXPECT_EQ(directory.RegularFiles(), failing.expectedImages);
    ASSERT_EQ(mesh->GetNumberOfPoints(), pointsBefore->GetNumberOfPoints());
    for (vtkIdType id = 0; id < mesh->GetNumberOfPoints(); ++id) {
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(mesh->GetPoint(id)[axis], pointsBefore->GetPoint(id)[axis]) << "point " << id;
      }
    }
  }
}

}  // namespace

}  // namespace outline_extrude
