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
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkWindowToImageFilter.h>

#include <type_traits>

template <typename Writer>
bool WriteSnapshot(const std::string& name, vtkPolyData* mesh) {
  // The variant follows the writer class: PNG keeps alpha over a plain background.
  constexpr bool isPng = std::is_same_v<Writer, vtkPNGWriter>;
  // Should the display go away, the run ends as this picture failing.
  const PictureInProgress picture(isPng);
  ReplacementFile file(name);  // before any rendering: a refused name costs none
  if (!file.IsUsable()) return false;
  // Opened before and closed after every scene object: the window draws through it.
  const DisplayConnection display;

  auto renderer = vtkSmartPointer<vtkRenderer>::New();
  auto renderWindow = vtkSmartPointer<vtkRenderWindow>::New();
  auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
  auto actor = vtkSmartPointer<vtkActor>::New();
  auto capture = vtkSmartPointer<vtkWindowToImageFilter>::New();
  auto writer = vtkSmartPointer<Writer>::New();

  renderer->SetBackground(PlainBackground[0], PlainBackground[1], PlainBackground[2]);
  if constexpr (!isPng) {
    renderer->SetBackground2(GradientBackgroundTop[0], GradientBackgroundTop[1],
                             GradientBackgroundTop[2]);
    renderer->SetGradientBackground(true);
  }
  mapper->SetInputData(mesh);
  mapper->SetScalarVisibility(1);  // the "RGB" point colours paint the surface
  actor->GetProperty()->SetColor(SurfaceColour[0], SurfaceColour[1], SurfaceColour[2]);
  actor->GetProperty()->SetOpacity(1.0);
  actor->SetMapper(mapper);
  renderer->AddActor(actor);

  // Off-screen before the renderer is added and the size is set: no window appears.
  renderWindow->SetOffScreenRendering(1);
  if (!display.LendTo(renderWindow, name)) return false;
  renderWindow->AddRenderer(renderer);
  renderWindow->SetSize(ImageWidth, ImageHeight);
  renderer->ResetCamera();  // the default camera, fitted to the mesh; views turn the mesh
  renderWindow->Render();

  capture->SetInput(renderWindow);
  if constexpr (isPng) {
    capture->SetInputBufferType(VTK_RGBA);
  }
  capture->Modified();
  capture->Update();
  vtkImageData* image = capture->GetOutput();
  if (!image) return false;

  writer->SetInputData(image);
  writer->SetFileName(file.WritePath().c_str());
  return WroteWithoutError(writer.Get()) && file.PutInPlace();
}

template bool WriteSnapshot<vtkPNGWriter>(const std::string&, vtkPolyData*);
template bool WriteSnapshot<vtkJPEGWriter>(const std::string&, vtkPolyData*);
