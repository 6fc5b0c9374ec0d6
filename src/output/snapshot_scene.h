// Snapshot scene: the fixed scene of every picture, set up in one place for the snapshot
// renderer and for the benchmark that renders the same pictures straight through the
// library, so that the two cannot drift apart: the background, the mesh painted by its
// "RGB" colours, an off-screen window of ImageWidth x ImageHeight and the default camera
// fitted to the mesh; and the capture of the rendered window. Opens no display, renders
// nothing itself and writes no file.
#pragma once

class vtkActor;
class vtkImageData;
class vtkPolyData;
class vtkPolyDataMapper;
class vtkRenderWindow;
class vtkRenderer;
class vtkWindowToImageFilter;

namespace outline_extrude {

constexpr int ImageWidth = 1200;
constexpr int ImageHeight = 800;

// Sets up the scene of `mesh` (not null) in new, empty objects: a plain background for a
// PNG, a gradient one for a JPEG, the surface coloured by the mesh's "RGB" point colours,
// the renderer in `window`, which renders off-screen, and the camera fitted to the mesh
// (the views turn the mesh, not the camera). A display to lend the window must be lent
// before; the caller renders.
void SetUpSnapshotScene(vtkRenderer* renderer, vtkRenderWindow* window, vtkPolyDataMapper* mapper,
                        vtkActor* actor, vtkPolyData* mesh, bool isPng);

// Captures the rendered window through `capture` (new): its RGBA pixels for a PNG, RGB for
// a JPEG. The image `capture` holds; null when it made none.
vtkImageData* CaptureSnapshot(vtkRenderWindow* window, vtkWindowToImageFilter* capture, bool isPng);

}  // namespace outline_extrude
