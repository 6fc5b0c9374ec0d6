// Snapshot renderer: pictures read back with the library's image readers, their size,
// channels, background and the mesh's own colours; failures when the file cannot be
// written, on a full disk among them (a tmpfs mounted for the test: root only, skipped
// otherwise). Needs an X display (run under outline-extrude-with-display).
#include "output/snapshot_renderer.h"

#include "input/outline_table_reader.h"
#include "mesh/prism_builder.h"
#include "output/display_connection.h"
#include "support/read_back.h"
#include "support/scratch_directory.h"
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <vtkImageData.h>
#include <vtkJPEGReader.h>
#include <vtkJPEGWriter.h>
#include <vtkPNGReader.h>
#include <vtkPNGWriter.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace outline_extrude {

namespace {

// The unit square prism of tests/data, pure red (255, 0, 0) on every point; without
// its triangles when `withTriangles` is false.
vtkSmartPointer<vtkPolyData> RedSquarePrism(bool withTriangles = true) {
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  OutlineList outlines;
  EXPECT_TRUE(ReadOutlineTable(outlines, mesh, OUTLINE_EXTRUDE_TEST_DATA "/one_colour_square.csv"));
  if (withTriangles) {
    EXPECT_TRUE(BuildPrismMesh(outlines, mesh));
  }
  return mesh;
}

using Rgb = std::array<int, 3>;

// Red, green and blue of the pixel at column x, row y (row 0 at the bottom).
Rgb PixelAt(vtkImageData* image, int x, int y) {
  Rgb pixel{};
  for (int channel = 0; channel < 3; ++channel) {
    pixel[static_cast<std::size_t>(channel)] =
        static_cast<int>(image->GetScalarComponentAsDouble(x, y, 0, channel));
  }
  return pixel;
}

void ExpectSize(vtkImageData* image, int components) {
  int dimensions[3] = {0, 0, 0};
  image->GetDimensions(dimensions);
  EXPECT_EQ(dimensions[0], ImageWidth);
  EXPECT_EQ(dimensions[1], ImageHeight);
  EXPECT_EQ(dimensions[2], 1);
  EXPECT_EQ(image->GetNumberOfScalarComponents(), components);
}

// The plain background (0.5, 0.5, 0.9), whichever way the library rounds it to bytes.
bool IsPlainBackground(const Rgb& pixel) {
  return (pixel[0] == 127 || pixel[0] == 128) && (pixel[1] == 127 || pixel[1] == 128) &&
         (pixel[2] == 229 || pixel[2] == 230);
}

// The lit pure-red surface: red bright, green and blue (near) zero.
void ExpectRedSurface(const Rgb& pixel, int tolerance) {
  EXPECT_GT(pixel[0], 200);
  EXPECT_LE(pixel[1], tolerance);
  EXPECT_LE(pixel[2], tolerance);
}

constexpr int Right = ImageWidth - 1;
constexpr int Top = ImageHeight - 1;
const std::array<std::array<int, 2>, 4> Corners = {{{0, 0}, {Right, 0}, {0, Top}, {Right, Top}}};

TEST(WriteSnapshot, PngHasFourChannelsOverThePlainBackground) {
  const ScratchDirectory directory("snapshot_");
  const std::string name = directory.File("view.png");
  ASSERT_TRUE(WriteSnapshot<vtkPNGWriter>(name, RedSquarePrism()));

  const vtkSmartPointer<vtkImageData> image = ReadBack<vtkPNGReader>(name);
  ExpectSize(image, 4);
  for (const auto& [x, y] : Corners) {
    const Rgb pixel = PixelAt(image, x, y);
    EXPECT_TRUE(IsPlainBackground(pixel))
        << "corner " << x << "," << y << ": " << pixel[0] << " " << pixel[1] << " " << pixel[2];
  }
  ExpectRedSurface(PixelAt(image, ImageWidth / 2, ImageHeight / 2), 5);
}

TEST(WriteSnapshot, JpegHasThreeChannelsOverAGradient) {
  const ScratchDirectory directory("snapshot_");
  const std::string name = directory.File("view.jpg");
  ASSERT_TRUE(WriteSnapshot<vtkJPEGWriter>(name, RedSquarePrism()));

  const vtkSmartPointer<vtkImageData> image = ReadBack<vtkJPEGReader>(name);
  ExpectSize(image, 3);
  for (const int x : {0, Right}) {
    const Rgb bottom = PixelAt(image, x, 0);
    const Rgb top = PixelAt(image, x, Top);
    // From (0.5, 0.5, 0.9) at the bottom towards (0.1, 0.1, 0.4) at the top.
    EXPECT_GT(bottom[2] - top[2], 60) << "column " << x;
    EXPECT_GT(bottom[0] - top[0], 40) << "column " << x;
    EXPECT_FALSE(IsPlainBackground(top)) << "column " << x;
  }
  ExpectRedSurface(PixelAt(image, ImageWidth / 2, ImageHeight / 2), 30);
}

TEST(WriteSnapshot, DrawsAMeshWithoutTriangles) {
  const ScratchDirectory directory("snapshot_");
  const std::string name = directory.File("points.png");
  ASSERT_TRUE(WriteSnapshot<vtkPNGWriter>(name, RedSquarePrism(/*withTriangles*/ false)));
  ExpectSize(ReadBack<vtkPNGReader>(name), 4);
}

// The whole content of the file `name`.
std::string FileBytes(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A connection lent to one window after another must leave nothing behind that changes
// the next picture: every picture equals one drawn through a connection of its own.
TEST(WriteSnapshot, PicturesThroughALentConnectionMatchTheirOwn) {
  const ScratchDirectory directory("snapshot_");
  const vtkSmartPointer<vtkPolyData> mesh = RedSquarePrism();
  ASSERT_TRUE(WriteSnapshot<vtkJPEGWriter>(directory.File("own.jpg"), mesh));
  ASSERT_TRUE(WriteSnapshot<vtkPNGWriter>(directory.File("own.png"), mesh));
  const DisplayConnection display;
  for (const char* lent : {"lent1", "lent2"}) {
    SCOPED_TRACE(lent);
    const std::string jpeg = directory.File(std::string(lent) + ".jpg");
    const std::string png = directory.File(std::string(lent) + ".png");
    ASSERT_TRUE(WriteSnapshot<vtkJPEGWriter>(jpeg, mesh, &display));
    ASSERT_TRUE(WriteSnapshot<vtkPNGWriter>(png, mesh, &display));
    EXPECT_EQ(FileBytes(jpeg), FileBytes(directory.File("own.jpg")));
    EXPECT_EQ(FileBytes(png), FileBytes(directory.File("own.png")));
  }
}

TEST(WriteSnapshot, FailsInADirectoryThatDoesNotExist) {
  const ScratchDirectory directory("snapshot_");
  const vtkSmartPointer<vtkPolyData> mesh = RedSquarePrism();
  EXPECT_FALSE(WriteSnapshot<vtkPNGWriter>(directory.File("missing/view.png"), mesh));
  EXPECT_FALSE(WriteSnapshot<vtkJPEGWriter>(directory.File("missing/view.jpg"), mesh));
  EXPECT_FALSE(std::filesystem::exists(directory.File("missing")));
}

// Each image writer, with no byte left on the disk, reports the failure, so the picture
// fails, and deletes the file it began.
TEST(WriteSnapshot, EveryImageWriterFailsOnAFullDisk) {
  const SmallDisk disk(4 * SmallDisk::PageSize);
  if (!disk.IsMounted()) {
    GTEST_SKIP() << NoSmallDisk;
  }
  disk.LeaveFree(0);
  const vtkSmartPointer<vtkPolyData> mesh = RedSquarePrism();
  const std::filesystem::path jpeg = disk.Path() / "view.jpg";
  const std::filesystem::path png = disk.Path() / "view.png";
  EXPECT_FALSE(WriteSnapshot<vtkJPEGWriter>(jpeg.string(), mesh));
  EXPECT_FALSE(WriteSnapshot<vtkPNGWriter>(png.string(), mesh));
  for (const std::filesystem::path& path : {jpeg, png}) {
    EXPECT_FALSE(std::filesystem::exists(path)) << path << ": the writer leaves what it began";
  }
}

}  // namespace

}  // namespace outline_extrude
