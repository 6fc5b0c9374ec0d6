// View thumbnails: the views of a table counted missing and stale against the table's
// time; each view read into its thumbnail at the sheet's size, the right way up, in the
// converter's order; views that cannot be read whole at the converter's size refused,
// with nothing printed.
#include "sheet/view_thumbnails.h"

#include "support/scratch_directory.h"
#include "support/synthetic_views.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace outline_extrude::sheet {
namespace {

// A table with its 27 synthetic views, all newer than it; written once, copied afresh
// for each case.
class ViewsTest : public testing::Test {
 protected:
  // GoogleTest runs this once before the suite's first case. The temporary stream closes at the
  // end of its statement, so the table is whole on disk before the views are made.
  static void SetUpTestSuite() {
    converted_ = new ScratchDirectory("view_thumbnails_converted_");
    std::ofstream(converted_->File("t.csv")) << "x,y,z\n0,0,0\n0,1,0\n1,1,0\n";
    ASSERT_TRUE(WriteSyntheticViews(converted_->File("t.csv")));
  }
  static void TearDownTestSuite() { delete converted_; }

  // Runs before each test, and the loops over case tables call it again so that every case starts
  // from a full set of views. The copy must replace whatever is in the way: after
  // DirectoryAtAViewsName a directory stands where a picture belongs, and the next case expects
  // nothing missing.
  void SetUp() override { CopyConvertedTable(converted_->File("t.csv"), table_); }

  // Counts from the table's own time, not the clock, so the view is one second older however long
  // the copying took.
  void MakeOlderThanTheTable(const std::string& view) {
    fs::last_write_time(view, fs::last_write_time(table_) - std::chrono::seconds(1));
  }

  static ScratchDirectory* converted_;
  // Members are initialised in the order declared, and table_ is built from folder_, then views_
  // from table_, so the three must keep this order.
  const ScratchDirectory folder_{"view_thumbnails_"};
  const std::string table_ = folder_.File("t.csv");
  const std::vector<std::string> views_ = ViewPictureNames(table_);
};

ScratchDirectory* ViewsTest::converted_ = nullptr;

TEST_F(ViewsTest, NamesAreTheConvertersJpegViewsInItsOrder) {
  ASSERT_EQ(views_.size(), static_cast<std::size_t>(ViewCount));
  EXPECT_EQ(views_[0], folder_.File("t_3D-30x-30y-30z.jpg"));
  // On each axis the indices 0, 1 and 2 stand for -30, 0 and +30, so (0, 1, 2) gives -30x, -00y,
  // +30z, with zero written as -00.
  EXPECT_EQ(views_[ViewIndex(0, 1, 2)], folder_.File("t_3D-30x-00y+30z.jpg"));
  EXPECT_EQ(views_[ViewCount - 1], folder_.File("t_3D+30x+30y+30z.jpg"));
}

TEST_F(ViewsTest, MissingAndStaleViewsAreCountedFirstOneNamed) {
  const struct {
    const char* name;
    std::function<void()> change;
    int missing;
    int stale;
    std::string firstMissing;
    std::string firstStale;
  } cases[] = {
      {"AllFresh", [] {}, 0, 0, "", ""},
      {"TwoMissing",
       [&] {
         // View 20 is removed before view 5, yet view 5 is expected as the first missing one:
         // first means earliest in view order.
         fs::remove(views_[20]);
         fs::remove(views_[5]);
       },
       2, 0, views_[5], ""},
      {"DirectoryAtAViewsName",
       [&] {
         fs::remove(views_[3]);
         // The name exists again, but a directory there still counts as missing, and not as stale.
         fs::create_directory(views_[3]);
       },
       1, 0, views_[3], ""},
      {"OneOlderThanTheTable", [&] { MakeOlderThanTheTable(views_[26]); }, 0, 1, "", views_[26]},
      {"OfTheTablesOwnTime",  // not older: the view is the table's
       [&] { fs::last_write_time(views_[7], fs::last_write_time(table_)); }, 0, 0, "", ""},
      {"AllMissing",
       [&] {
         for (const auto& view : views_) fs::remove_all(view);
       },
       27, 0, views_[0], ""},
  };
  for (const auto& viewsCase : cases) {
    SCOPED_TRACE(viewsCase.name);
    SetUp();
    viewsCase.change();
    ViewsState state;
    ASSERT_TRUE(CheckViews(table_, state));
    EXPECT_EQ(state.missing, viewsCase.missing);
    EXPECT_EQ(state.stale, viewsCase.stale);
    EXPECT_EQ(state.firstMissing, viewsCase.firstMissing);
    EXPECT_EQ(state.firstStale, viewsCase.firstStale);
  }
}

TEST_F(ViewsTest, NoTableNoState) {
  ViewsState state;
  EXPECT_FALSE(CheckViews(folder_.File("absent.csv"), state));
  // A directory has a modification time too, yet it is no table, so the check has to fail here as
  // well.
  fs::create_directory(folder_.File("folder.csv"));
  EXPECT_FALSE(CheckViews(folder_.File("folder.csv"), state));
}

// The thumbnail's pixel at `column`, `rowFromTop`, against a colour, within what JPEG
// changes in a flat area.
testing::AssertionResult Near(vtkImageData* image, int column, int rowFromTop,
                              const RgbColour& colour) {
  const int* extent = image->GetExtent();
  // VTK counts image rows from the bottom up, so the top row is extent[3] and rowFromTop is
  // subtracted. The cast holds only for unsigned char scalars.
  const auto* pixel = static_cast<unsigned char*>(
      image->GetScalarPointer(extent[0] + column, extent[3] - rowFromTop, 0));
  for (int channel = 0; channel < 3; ++channel) {
    if (std::abs(pixel[channel] - colour[channel]) > 6) {
      return testing::AssertionFailure()
             << "(" << +pixel[0] << ", " << +pixel[1] << ", " << +pixel[2] << ") at " << column
             << ", " << rowFromTop << " from the top, expected (" << +colour[0] << ", "
             << +colour[1] << ", " << +colour[2] << ")";
    }
  }
  return testing::AssertionSuccess();
}

TEST_F(ViewsTest, EachViewShrinksIntoItsThumbnailTheRightWayUp) {
  Thumbnails thumbnails;
  std::string failedView;
  ASSERT_TRUE(ReadThumbnails(table_, thumbnails, failedView));
  constexpr int Marker = SyntheticMarkerSize / ViewShrinkFactor;
  for (int index = 0; index < ViewCount; ++index) {
    SCOPED_TRACE("view " + std::to_string(index));
    vtkImageData* thumbnail = thumbnails[index];
    ASSERT_NE(thumbnail, nullptr);
    const int* size = thumbnail->GetDimensions();
    EXPECT_EQ(size[0], ThumbnailWidth);
    EXPECT_EQ(size[1], ThumbnailHeight);
    EXPECT_EQ(thumbnail->GetNumberOfScalarComponents(), 3);
    const RgbColour colour = SyntheticViewColour(index);
    // The marker is expected in the top left corner only. An upside-down thumbnail would show it
    // bottom left and a mirrored one top right, where the next two checks want the view's plain
    // colour.
    EXPECT_TRUE(Near(thumbnail, Marker / 2, Marker / 2, SyntheticMarkerColour));
    EXPECT_TRUE(Near(thumbnail, Marker / 2, ThumbnailHeight - Marker / 2, colour));
    EXPECT_TRUE(Near(thumbnail, ThumbnailWidth - Marker / 2, Marker / 2, colour));
    EXPECT_TRUE(Near(thumbnail, ThumbnailWidth / 2, ThumbnailHeight / 2, colour));
  }
}

TEST_F(ViewsTest, ViewThatCannotBeReadWholeAtTheConvertersSizeIsRefusedSilently) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> spoil;
  } cases[] = {
      {"CutShort", [](const std::string& view) { fs::resize_file(view, fs::file_size(view) / 2); }},
      {"NotAPicture", [](const std::string& view) { std::ofstream(view) << "x,y,z\n"; }},
      {"Empty", [](const std::string& view) { std::ofstream{view}; }},
      {"OtherSize",
       [](const std::string& view) {
         // The picture is complete but five pixels too narrow, so its size is the reason to refuse
         // it. A failed ASSERT leaves only this lambda, and the checks in the loop still run.
         ASSERT_TRUE(WriteSyntheticView(view, {1, 2, 3}, ImageWidth - 5, ImageHeight));
       }},
  };
  for (const auto& spoilCase : cases) {
    SCOPED_TRACE(spoilCase.name);
    SetUp();
    spoilCase.spoil(views_[13]);
    Thumbnails thumbnails;
    std::string failedView;
    // GoogleTest redirects the standard error descriptor itself, so messages from C libraries are
    // caught too. GetCapturedStderr has to end this capture before the next case starts another.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ReadThumbnails(table_, thumbnails, failedView));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(failedView, views_[13]);
  }
}

}  // namespace
}  // namespace outline_extrude::sheet
