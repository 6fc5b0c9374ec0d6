#include "sheet/view_thumbnails.h"

#include "sheet/caught_errors.h"

#include <vtkImageShrink3D.h>
#include <vtkJPEGReader.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace outline_extrude::sheet {
namespace {

// True when the header of the reader's file, read alone, gives the converter's picture:
// ImageWidth x ImageHeight, three channels.
bool HeaderHasConvertersSize(vtkJPEGReader* reader) {
  reader->UpdateInformation();
  const int* extent = reader->GetDataExtent();
  return extent[1] - extent[0] + 1 == ImageWidth && extent[3] - extent[2] + 1 == ImageHeight &&
         extent[4] == extent[5] && reader->GetNumberOfScalarComponents() == 3;
}

// The view read and shrunk; null when it cannot be read whole at the converter's size.
vtkSmartPointer<vtkImageData> ReadThumbnail(const std::string& viewName) {
  auto reader = vtkSmartPointer<vtkJPEGReader>::New();
  auto shrink = vtkSmartPointer<vtkImageShrink3D>::New();
  {
    const CaughtErrors readErrors(reader);  // a cut or damaged file: a warning or an error
    reader->SetFileName(viewName.c_str());
    // Decompression bomb: a small view whose header claims 60000 x 60000 pixels was decoded
    // into gigabytes. Its header is read first; only a view of the converter's size is decoded.
    if (!HeaderHasConvertersSize(reader) || readErrors.Any()) return nullptr;
    reader->Update();
    if (readErrors.Any()) return nullptr;
  }
  vtkImageData* view = reader->GetOutput();
  const int* size = view->GetDimensions();
  if (size[0] != ImageWidth || size[1] != ImageHeight || size[2] != 1 ||
      view->GetNumberOfScalarComponents() != 3 || view->GetScalarType() != VTK_UNSIGNED_CHAR) {
    return nullptr;
  }
  shrink->SetInputData(view);
  shrink->SetShrinkFactors(ViewShrinkFactor, ViewShrinkFactor, 1);
  shrink->AveragingOn();
  shrink->Update();
  return shrink->GetOutput();
}

}  // namespace

std::vector<std::string> ViewPictureNames(const std::string& tablePath) {
  const std::string baseName = BaseName(tablePath);
  std::vector<std::string> names;
  names.reserve(ViewCount);
  for (const int angleX : ViewAnglesDegrees) {
    for (const int angleY : ViewAnglesDegrees) {
      for (const int angleZ : ViewAnglesDegrees) {
        names.push_back(ViewName(baseName, angleX, angleY, angleZ) + ".jpg");
      }
    }
  }
  return names;
}

bool CheckViews(const std::string& tablePath, ViewsState& state) {
  std::error_code error;
  if (!fs::is_regular_file(tablePath, error)) return false;
  const fs::file_time_type tableTime = fs::last_write_time(tablePath, error);
  if (error) return false;
  ViewsState found;
  for (const std::string& view : ViewPictureNames(tablePath)) {
    const bool present = fs::is_regular_file(view, error);
    const fs::file_time_type viewTime = fs::last_write_time(view, error);
    if (!present || error) {
      if (found.missing++ == 0) found.firstMissing = view;
    } else if (viewTime < tableTime) {  // strictly: a view of the same time is the table's
      if (found.stale++ == 0) found.firstStale = view;
    }
  }
  state = found;
  return true;
}

bool ReadThumbnails(const std::string& tablePath, Thumbnails& thumbnails, std::string& failedView) {
  const std::vector<std::string> views = ViewPictureNames(tablePath);
  for (int index = 0; index < ViewCount; ++index) {
    thumbnails[index] = ReadThumbnail(views[index]);
    if (!thumbnails[index]) {
      failedView = views[index];
      return false;
    }
  }
  return true;
}

}  // namespace outline_extrude::sheet
