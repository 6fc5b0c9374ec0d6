// The contact sheet of a table the converter really rendered: made by the built command
// without a display, each cell holding its own view as the sheet's reader shrinks it.
#include "sheet/sheet_command.h"
#include "sheet/sheet_layout.h"
#include "sheet/view_thumbnails.h"

#include "support/read_back.h"
#include "support/run_program.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <vtkImageData.h>
#include <vtkJPEGReader.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace outline_extrude::sheet {
namespace {

// The mean difference, per channel, between the cell of `box` on the sheet and the
// thumbnail.
double MeanDifference(vtkImageData* sheet, const PixelBox& box, vtkImageData* thumbnail) {
  long long total = 0;
  for (int row = 0; row < box.height; ++row) {
    const auto* cell = static_cast<unsigned char*>(
        sheet->GetScalarPointer(box.left, SheetHeight - box.top - box.height + row, 0));
    const auto* expected = static_cast<unsigned char*>(thumbnail->GetScalarPointer(0, row, 0));
    for (int k = 0; k < 3 * box.width; ++k) total += std::abs(cell[k] - expected[k]);
  }
  return static_cast<double>(total) / (3.0 * box.width * box.height);
}

TEST(SheetCommandRender, SheetOfARenderedTableHoldsEachViewInItsCell) {
  const ScratchDirectory folder("sheet_command_render_");
  const std::string table = folder.File("l_shape.csv");
  std::ofstream(table) << "x,y,z,z2,group,r1,g1,b1,r2,g2,b2\n"
                          "0,0,0,4,1,200,40,40,40,40,200\n0,3,0,4,1,200,40,40,40,40,200\n"
                          "1,3,0,4,1,200,40,40,40,40,200\n1,1,0,4,1,200,40,40,40,40,200\n"
                          "2,1,0,4,1,200,40,40,40,40,200\n2,0,0,4,1,200,40,40,40,40,200\n";
  ASSERT_EQ(RunProgram(OUTLINE_EXTRUDE_EXECUTABLE, {table}), 0);

  ProgramRun withoutDisplay;
  withoutDisplay.display = "";
  const std::string sheets = folder.File("sheets");
  RunningProgram program(OUTLINE_EXTRUDE_SHEET_EXECUTABLE, {"-o", sheets, table}, withoutDisplay);
  const ProgramResult result = program.Wait(std::chrono::seconds(60));
  ASSERT_EQ(result.exitStatus, SheetsMade);
  EXPECT_EQ(result.standardError, "");

  Thumbnails thumbnails;
  std::string failedView;
  ASSERT_TRUE(ReadThumbnails(table, thumbnails, failedView));
  const auto sheet = ReadBack<vtkJPEGReader>(sheets + "/l_shape_sheet.jpg");
  ASSERT_EQ(sheet->GetDimensions()[0], SheetWidth);
  ASSERT_EQ(sheet->GetDimensions()[1], SheetHeight);
  for (int x = 0; x < AngleCount; ++x) {
    for (int y = 0; y < AngleCount; ++y) {
      for (int z = 0; z < AngleCount; ++z) {
        const int index = ViewIndex(x, y, z);
        SCOPED_TRACE("view " + std::to_string(index));
        EXPECT_LT(MeanDifference(sheet, ThumbnailBox(x, y, z), thumbnails[index]), 3.0);
        // Another view's thumbnail does not fit this cell as well.
        const int other = index == 0 ? 1 : 0;
        EXPECT_GT(MeanDifference(sheet, ThumbnailBox(x, y, z), thumbnails[other]),
                  MeanDifference(sheet, ThumbnailBox(x, y, z), thumbnails[index]));
      }
    }
  }
}

}  // namespace
}  // namespace outline_extrude::sheet
