// Write faults of the pictures: the PNG and the JPEG writer on a full disk. The disk is
// a tmpfs mounted for the test (root only, skipped otherwise); rendering needs an X
// display (run under scripts/with-display).
#include "input/outline_table_reader.h"
#include "mesh/prism_builder.h"
#include "output/output_dispatcher.h"
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <filesystem>
#include <string>

namespace {

// Each image writer, with no byte left on the disk, reports the failure, so the picture
// stage fails (9 for the JPEG, 10 for the PNG), and deletes the file it began.
TEST(WriteFaultRender, EveryImageWriterFailsOnAFullDisk) {
  const SmallDisk disk(4 * SmallDisk::PageSize);
  if (!disk.IsMounted()) {
    GTEST_SKIP() << NoSmallDisk;
  }
  disk.LeaveFree(0);
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  OutlineList outlines;
  ASSERT_TRUE(ReadOutlineTable(outlines, mesh, OUTLINE_EXTRUDE_TEST_DATA "/one_colour_square.csv"));
  ASSERT_TRUE(BuildPrismMesh(outlines, mesh));
  for (const char* name : {"view.jpg", "view.png"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = disk.Path() / name;
    EXPECT_FALSE(WriteOutput(path.string(), mesh));
    EXPECT_FALSE(std::filesystem::exists(path)) << "the writer leaves what it began";
  }
}

}  // namespace
