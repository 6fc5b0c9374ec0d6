// View thumbnails: a table's 27 JPEG views as the converter left them next to it, first
// checked to be all there and none older than the table, then read and shrunk to the
// sheet's thumbnail size (sheet_layout.h). Reads the views and looks at the table's
// time; the PNG views and the mesh files are left alone.
#pragma once

#include "sheet/sheet_layout.h"

#include <vtkImageData.h>
#include <vtkSmartPointer.h>

#include <array>
#include <string>
#include <vector>

namespace outline_extrude::sheet {

// The table's 27 JPEG views, in the converter's order (ViewIndex).
std::vector<std::string> ViewPictureNames(const std::string& tablePath);

// How the views of a table stand.
struct ViewsState {
  int missing = 0;           // views absent, or no regular file
  int stale = 0;             // views older than the table
  std::string firstMissing;  // the first of each kind in the converter's order
  std::string firstStale;
};

// Looks at the views of the table at `tablePath` into `state`. False when the table
// itself is missing or no regular file; then `state` says nothing.
bool CheckViews(const std::string& tablePath, ViewsState& state);

// One thumbnail per view, in the converter's order: three channels, ThumbnailWidth x
// ThumbnailHeight, rows bottom first as the library keeps them.
using Thumbnails = std::array<vtkSmartPointer<vtkImageData>, ViewCount>;

// Reads each view of the table and shrinks it by ViewShrinkFactor, every thumbnail
// pixel the mean of its block of view pixels. False, with the view's name in
// `failedView`, when a view cannot be read whole as a three-channel ImageWidth x
// ImageHeight JPEG (cut, damaged, of another size). Prints nothing.
bool ReadThumbnails(const std::string& tablePath, Thumbnails& thumbnails, std::string& failedView);

}  // namespace outline_extrude::sheet
