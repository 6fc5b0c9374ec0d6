#include "output/snapshot_renderer.h"

#include "output/display_connection.h"
#include "output/replacement_file.h"
#include "output/run_interruption.h"
#include "output/snapshot_scene.h"
#include "output/writer_status.h"

#include <vtkActor.h>
#include <vtkImageData.h>
#include <vtkJPEGWriter.h>
#include <vtkPNGWriter.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkWindowToImageFilter.h>

#include <optional>
#include <type_traits>

namespace outline_extrude {

template <typename Writer>
bool WriteSnapshot(const std::string& name, vtkPolyData* mesh, const DisplayConnection* display) {
  // The variant follows the writer class: PNG keeps alpha over a plain background.
  constexpr bool isPng = std::is_same_v<Writer, vtkPNGWriter>;
  // Should the display go away, the run ends as this picture failing.
  const PictureInProgress picture(isPng);
  ReplacementFile file(name);  // before any rendering: a refused name costs none
  if (!file.IsUsable()) return false;
  // Without the run's connection, one of the picture's own, opened before and closed
  // after every scene object: the window draws through it.
  std::optional<DisplayConnection> ownDisplay;
  if (!display) display = &ownDisplay.emplace();

  auto renderer = vtkSmartPointer<vtkRenderer>::New();
  auto renderWindow = vtkSmartPointer<vtkRenderWindow>::New();
  auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
  auto actor = vtkSmartPointer<vtkActor>::New();
  auto capture = vtkSmartPointer<vtkWindowToImageFilter>::New();
  auto writer = vtkSmartPointer<Writer>::New();

  if (!display->LendTo(renderWindow, name)) return false;
  SetUpSnapshotScene(renderer, renderWindow, mapper, actor, mesh, isPng);
  renderWindow->Render();
  vtkImageData* image = CaptureSnapshot(renderWindow, capture, isPng);
  if (!image) return false;

  writer->SetInputData(image);
  writer->SetFileName(file.WritePath().c_str());
  return WroteWithoutError(writer.Get()) && file.PutInPlace();
}

template bool WriteSnapshot<vtkPNGWriter>(const std::string&, vtkPolyData*,
                                          const DisplayConnection*);
template bool WriteSnapshot<vtkJPEGWriter>(const std::string&, vtkPolyData*,
                                           const DisplayConnection*);

}  // namespace outline_extrude
