/*
 * Paints flat images with a corner marker and writes them as JPEG under the names the table's
 * outputs would have. The position of a name in the filtered list is the view index, which picks
 * the colour, and copying pairs two tables' views by that same position.
 */
#include "support/synthetic_views.h"

#include "names/output_names.h"
#include "output/snapshot_renderer.h"

#include <vtkErrorCode.h>
#include <vtkImageData.h>
#include <vtkJPEGWriter.h>
#include <vtkNew.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace outline_extrude {

namespace fs = std::filesystem;

namespace {

// The table's 27 JPEG views, in the converter's order.
std::vector<std::string> JpegViewNames(const std::string& tablePath) {
  std::vector<std::string> names;
  for (const std::string& name : OutputNames(tablePath)) {
    // The length test keeps size() - 4 from wrapping around and leaves out a bare ".jpg".
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0) names.push_back(name);
  }
  return names;
}

}  // namespace

// The index is read as three base-3 digits. For 14 they are 1, 1 and 2, giving 130, 130 and 220;
// indices 0 to 26 each get a different colour.
RgbColour SyntheticViewColour(int viewIndex) {
  const auto component = [](int angleIndex) {
    return static_cast<unsigned char>(40 + 90 * angleIndex);
  };
  return {component(viewIndex / 9), component(viewIndex / 3 % 3), component(viewIndex % 3)};
}

bool WriteSyntheticView(const std::string& path, const RgbColour& colour, int width, int height) {
  vtkNew<vtkImageData> view;
  view->SetDimensions(width, height, 1);
  view->AllocateScalars(VTK_UNSIGNED_CHAR, 3);
  for (int row = 0; row < height; ++row) {
    auto* pixel = static_cast<unsigned char*>(view->GetScalarPointer(0, row, 0));
    // At a height of 1000 the marker covers rows 800 to 999 and columns 0 to 199.
    for (int column = 0; column < width; ++column, pixel += 3) {
      // Rows are kept bottom first: the marker sits in the last rows.
      const bool marker = column < SyntheticMarkerSize && row >= height - SyntheticMarkerSize;
      const RgbColour& paint = marker ? SyntheticMarkerColour : colour;
      for (int channel = 0; channel < 3; ++channel) pixel[channel] = paint[channel];
    }
  }
  vtkNew<vtkJPEGWriter> writer;
  writer->SetInputData(view);
  writer->SetFileName(path.c_str());
  writer->Write();
  // Write returns nothing, so failure has to be read from the error code.
  return writer->GetErrorCode() == vtkErrorCode::NoError;
}

bool WriteSyntheticViews(const std::string& tablePath) {
  const std::vector<std::string> names = JpegViewNames(tablePath);
  for (std::size_t index = 0; index < names.size(); ++index) {
    const RgbColour colour = SyntheticViewColour(static_cast<int>(index));
    // Stops at the first failure; views already written stay on disk.
    if (!WriteSyntheticView(names[index], colour, ImageWidth, ImageHeight)) return false;
  }
  return true;
}

void CopyConvertedTable(const std::string& fromTable, const std::string& toTable) {
  fs::copy_file(fromTable, toTable, fs::copy_options::overwrite_existing);
  const std::vector<std::string> from = JpegViewNames(fromTable);
  const std::vector<std::string> to = JpegViewNames(toTable);
  for (std::size_t index = 0; index < from.size(); ++index) {
    // Clears the way first, as copy_file without an overwrite option fails on an existing target;
    // a missing one is no error for remove_all.
    fs::remove_all(to[index]);
    fs::copy_file(from[index], to[index]);
  }
  // Done last and measured from the first copied view, so the gap does not depend on how long the
  // copying took.
  fs::last_write_time(toTable, fs::last_write_time(to[0]) - std::chrono::seconds(10));
}

}  // namespace outline_extrude
