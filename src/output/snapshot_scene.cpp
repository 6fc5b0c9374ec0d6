#include "output/snapshot_scene.h"

#include <vtkActor.h>
#include <vtkImageData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkWindowToImageFilter.h>

namespace outline_extrude {

namespace {

// Red, green and blue in [0, 1].
constexpr double PlainBackground[3] = {0.5, 0.5, 0.9};        // PNG, and the JPEG's bottom
constexpr double GradientBackgroundTop[3] = {0.1, 0.1, 0.4};  // JPEG only
constexpr double SurfaceColour[3] = {0.9, 0.9, 0.9};          // under the "RGB" colours

}  // namespace

void SetUpSnapshotScene(vtkRenderer* renderer, vtkRenderWindow* window, vtkPolyDataMapper* mapper,
                        vtkActor* actor, vtkPolyData* mesh, bool isPng) {
  renderer->SetBackground(PlainBackground[0], PlainBackground[1], PlainBackground[2]);
  if (!isPng) {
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
  window->SetOffScreenRendering(1);
  window->AddRenderer(renderer);
  window->SetSize(ImageWidth, ImageHeight);
  renderer->ResetCamera();  // the default camera, fitted to the mesh; views turn the mesh
}

vtkImageData* CaptureSnapshot(vtkRenderWindow* window, vtkWindowToImageFilter* capture,
                              bool isPng) {
  capture->SetInput(window);
  if (isPng) capture->SetInputBufferType(VTK_RGBA);
  capture->Modified();
  capture->Update();
  return capture->GetOutput();
}

}  // namespace outline_extrude
