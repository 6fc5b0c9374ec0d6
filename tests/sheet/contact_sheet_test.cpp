// Contact sheet: the composed picture has the layout's size with every box inside it and
// apart, each thumbnail lands in its cell the right way up, every label and header is
// drawn (and the view labels all differ), text outside ASCII is drawn escaped; the
// written sheet reads back whole, and a failed write leaves the earlier sheet as it was.
#include "sheet/contact_sheet.h"

#include "support/file_contents.h"
#include "support/read_back.h"
#include "support/scratch_directory.h"
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <vtkImageData.h>
#include <vtkJPEGReader.h>
#include <vtkSmartPointer.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace outline_extrude::sheet {
namespace {

constexpr unsigned char White = 255;  // the sheet's background, every channel
constexpr int MarkerSize = 8;         // the black square at each thumbnail's top left

// The first channel of the pixel at `column`, `rowFromTop` of an image kept bottom first.
unsigned char* PixelAt(vtkImageData* image, int column, int rowFromTop) {
  const int* extent = image->GetExtent();
  return static_cast<unsigned char*>(
      image->GetScalarPointer(extent[0] + column, extent[3] - rowFromTop, 0));
}

// A thumbnail flat in a colour of the view's own, with a black square at its top left.
vtkSmartPointer<vtkImageData> MakeThumbnail(int viewIndex) {
  auto thumbnail = vtkSmartPointer<vtkImageData>::New();
  thumbnail->SetDimensions(ThumbnailWidth, ThumbnailHeight, 1);
  thumbnail->AllocateScalars(VTK_UNSIGNED_CHAR, 3);
  for (int row = 0; row < ThumbnailHeight; ++row) {
    for (int column = 0; column < ThumbnailWidth; ++column) {
      unsigned char* pixel = PixelAt(thumbnail, column, row);
      const bool marker = column < MarkerSize && row < MarkerSize;
      pixel[0] = marker ? 0 : static_cast<unsigned char>(10 + 9 * viewIndex);
      pixel[1] = marker ? 0 : static_cast<unsigned char>(250 - 9 * viewIndex);
      pixel[2] = marker ? 0 : static_cast<unsigned char>(viewIndex % 2 == 0 ? 60 : 180);
    }
  }
  return thumbnail;
}

Thumbnails MakeThumbnails() {
  Thumbnails thumbnails;
  for (int index = 0; index < ViewCount; ++index) thumbnails[index] = MakeThumbnail(index);
  return thumbnails;
}

vtkSmartPointer<vtkImageData> Compose(const std::string& title) {
  auto sheet = vtkSmartPointer<vtkImageData>::New();
  ComposeContactSheet(MakeThumbnails(), title, sheet);
  return sheet;
}

// The pixels of `box`, row after row from the top.
std::string PixelsIn(vtkImageData* sheet, const PixelBox& box) {
  std::string pixels;
  for (int row = box.top; row < box.top + box.height; ++row) {
    pixels.append(reinterpret_cast<const char*>(PixelAt(sheet, box.left, row)),
                  3 * static_cast<std::size_t>(box.width));
  }
  return pixels;
}

int InkedPixels(vtkImageData* sheet, const PixelBox& box) {
  int inked = 0;
  const std::string pixels = PixelsIn(sheet, box);
  for (std::size_t k = 0; k < pixels.size(); k += 3) {
    const auto channel = [&](std::size_t c) { return static_cast<unsigned char>(pixels[k + c]); };
    if (channel(0) != White || channel(1) != White || channel(2) != White) ++inked;
  }
  return inked;
}

// Every box of the layout, named.
std::vector<std::pair<std::string, PixelBox>> AllBoxes() {
  std::vector<std::pair<std::string, PixelBox>> boxes = {{"title", TitleBox()}};
  for (int i = 0; i < AngleCount; ++i) {
    boxes.push_back({"block header " + std::to_string(i), BlockHeaderBox(i)});
    boxes.push_back({"row label " + std::to_string(i), RowLabelBox(i)});
    for (int j = 0; j < AngleCount; ++j) {
      boxes.push_back(
          {"column header " + std::to_string(i) + std::to_string(j), ColumnHeaderBox(i, j)});
      for (int k = 0; k < AngleCount; ++k) {
        const std::string cell = std::to_string(i) + std::to_string(j) + std::to_string(k);
        boxes.push_back({"thumbnail " + cell, ThumbnailBox(i, j, k)});
        boxes.push_back({"view label " + cell, ViewLabelBox(i, j, k)});
      }
    }
  }
  return boxes;
}

bool Overlap(const PixelBox& a, const PixelBox& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

TEST(ContactSheet, HasTheLayoutsSizeWithEveryBoxInsideAndApart) {
  const auto sheet = Compose("t.csv: 1 outline, 12 triangles");
  const int* size = sheet->GetDimensions();
  EXPECT_EQ(size[0], SheetWidth);
  EXPECT_EQ(size[1], SheetHeight);
  EXPECT_EQ(size[2], 1);
  EXPECT_EQ(sheet->GetNumberOfScalarComponents(), 3);
  EXPECT_EQ(sheet->GetScalarType(), VTK_UNSIGNED_CHAR);

  const auto boxes = AllBoxes();
  EXPECT_EQ(boxes.size(), 1u + 2 * 3 + 9 + 2 * 27);
  for (std::size_t a = 0; a < boxes.size(); ++a) {
    SCOPED_TRACE(boxes[a].first);
    const PixelBox& box = boxes[a].second;
    EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.width > 0 && box.height > 0 &&
                box.left + box.width <= SheetWidth && box.top + box.height <= SheetHeight);
    for (std::size_t b = a + 1; b < boxes.size(); ++b) {
      EXPECT_FALSE(Overlap(box, boxes[b].second)) << "overlaps " << boxes[b].first;
    }
  }
}

TEST(ContactSheet, EveryThumbnailLandsInItsCellTheRightWayUp) {
  const Thumbnails thumbnails = MakeThumbnails();
  auto sheet = vtkSmartPointer<vtkImageData>::New();
  ComposeContactSheet(thumbnails, "t.csv", sheet);
  for (int x = 0; x < AngleCount; ++x) {
    for (int y = 0; y < AngleCount; ++y) {
      for (int z = 0; z < AngleCount; ++z) {
        SCOPED_TRACE("view " + std::to_string(ViewIndex(x, y, z)));
        const PixelBox cell = ThumbnailBox(x, y, z);
        const std::string expected =
            PixelsIn(thumbnails[ViewIndex(x, y, z)], {0, 0, ThumbnailWidth, ThumbnailHeight});
        EXPECT_TRUE(PixelsIn(sheet, cell) == expected);
        // The black square at the top left, and nothing black at the other corners.
        EXPECT_EQ(PixelAt(sheet, cell.left, cell.top)[0], 0);
        EXPECT_NE(PixelAt(sheet, cell.left, cell.top + cell.height - 1)[1], 0);
        EXPECT_NE(PixelAt(sheet, cell.left + cell.width - 1, cell.top)[1], 0);
      }
    }
  }
}

TEST(ContactSheet, EveryLabelAndHeaderIsDrawnAndTheViewLabelsDiffer) {
  const auto sheet = Compose("maps/site.csv: 4 outlines, 60 triangles");
  std::set<std::string> viewLabels;
  for (const auto& [name, box] : AllBoxes()) {
    if (name.rfind("thumbnail", 0) == 0) continue;
    SCOPED_TRACE(name);
    EXPECT_GE(InkedPixels(sheet, box), 40);
    if (name.rfind("view label", 0) == 0) viewLabels.insert(PixelsIn(sheet, box));
  }
  EXPECT_EQ(viewLabels.size(), static_cast<std::size_t>(ViewCount));
  // Between two cells of a block, and between the blocks, only background.
  EXPECT_EQ(
      InkedPixels(sheet, {ColumnLeft(0, 0) + ThumbnailWidth, GridTop, CellGap, ThumbnailHeight}),
      0);
  EXPECT_EQ(InkedPixels(sheet, {BlockLeft(1) - BlockGap, GridTop, BlockGap, ThumbnailHeight}), 0);
}

TEST(ContactSheet, BytesOutsidePrintableAsciiAreDrawnEscaped) {
  const auto raw = Compose("caf\xc3\xa9\tb\xff.csv");
  const auto escaped = Compose("caf\\xc3\\xa9\\x09b\\xff.csv");
  EXPECT_GT(InkedPixels(raw, TitleBox()), 100);
  EXPECT_TRUE(PixelsIn(raw, TitleBox()) == PixelsIn(escaped, TitleBox()));
}

// A table reached through a long path: its title was cut off at the sheet's right edge,
// its file name and counts with it. The middle of the path gives way instead.
TEST(ContactSheet, LongPathTitleKeepsTheFileNameAndCounts) {
  const std::string counts = "4 outlines, 60 triangles";
  EXPECT_EQ(FittedTitle("maps/site.csv", counts), "maps/site.csv: 4 outlines, 60 triangles");

  std::string path = "/data";
  for (int level = 0; level < 200; ++level) path += "/level" + std::to_string(level);
  const std::string title = FittedTitle(path + "/site.csv", counts);
  SCOPED_TRACE(title);
  EXPECT_EQ(title.rfind("/data/level0/", 0), 0u);
  EXPECT_NE(title.find("..."), std::string::npos);
  const std::string end = "/site.csv: " + counts;
  ASSERT_GT(title.size(), end.size());
  EXPECT_EQ(title.substr(title.size() - end.size()), end);
  // Drawn whole: nothing reaches the title box's right edge, where a cut title ends.
  const auto sheet = Compose(title);
  const PixelBox box = TitleBox();
  EXPECT_EQ(InkedPixels(sheet, {box.left + box.width - 2, box.top, 2, box.height}), 0);
  EXPECT_GT(InkedPixels(Compose(path + end), {box.left + box.width - 2, box.top, 2, box.height}),
            0);
}

TEST(ContactSheet, WrittenSheetReadsBackWholeAndAloneInItsFolder) {
  const ScratchDirectory folder("contact_sheet_");
  const auto sheet = Compose("t.csv");
  std::string failure;
  ASSERT_TRUE(WriteContactSheet(sheet, folder.File("t_sheet.jpg"), failure));
  EXPECT_EQ(failure, "");
  EXPECT_EQ(folder.RegularFiles(), std::set<std::string>{"t_sheet.jpg"});
  const auto readBack = ReadBack<vtkJPEGReader>(folder.File("t_sheet.jpg"));
  EXPECT_EQ(readBack->GetDimensions()[0], SheetWidth);
  EXPECT_EQ(readBack->GetDimensions()[1], SheetHeight);
  EXPECT_EQ(readBack->GetNumberOfScalarComponents(), 3);
}

TEST(ContactSheet, FullDiskLeavesTheEarlierSheetAsItWas) {
  const SmallDisk disk(1 << 20);
  if (!disk.IsMounted()) GTEST_SKIP() << NoSmallDisk;
  const std::string name = (disk.Path() / "t_sheet.jpg").string();
  std::ofstream(name) << "the earlier sheet";
  disk.LeaveFree(4 * SmallDisk::PageSize);
  std::string failure;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteContactSheet(Compose("t.csv"), name, failure));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the library's lines are caught
  EXPECT_EQ(failure, "cannot be written: the disk is full");
  EXPECT_EQ(ReadFile(name), "the earlier sheet");
  for (const auto& entry : std::filesystem::directory_iterator(disk.Path())) {
    EXPECT_NE(entry.path().filename().string().rfind(".t_sheet.", 0), 0u) << "left behind";
  }
}

TEST(ContactSheet, NameHeldByADirectoryIsRefusedAndSaidOnce) {
  const ScratchDirectory folder("contact_sheet_");
  std::filesystem::create_directory(folder.File("t_sheet.jpg"));
  std::string failure;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteContactSheet(Compose("t.csv"), folder.File("t_sheet.jpg"), failure));
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(failure, "");  // the replacement file has said it
  EXPECT_NE(message.find("t_sheet.jpg: a directory has this name"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("t_sheet.jpg")));
}

}  // namespace
}  // namespace outline_extrude::sheet
