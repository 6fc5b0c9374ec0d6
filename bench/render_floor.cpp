// Rendering floor: the 54 pictures of one table and nothing else, to time a whole run of
// outline-extrude against. Builds the same mesh (reading and building a sample table
// costs microseconds) and the same 27 rotated copies, then renders each with the same
// scene set-up (snapshot_scene.h), window size and image writers straight through VTK: no
// dispatcher, no display connection of our own, no temporary files, no mesh files. Its
// pictures match the program's byte for byte.
// Usage: render_floor TABLE.csv OUTPUT_BASE

#include "app/view_sweep.h"
#include "input/outline_table_reader.h"
#include "mesh/prism_builder.h"
#include "names/output_names.h"
#include "output/snapshot_scene.h"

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

#include <cstdio>
#include <string>
#include <type_traits>

namespace outline_extrude {
namespace {

// One picture, with the scene and the capture of the snapshot renderer.
template <typename Writer>
void RenderPicture(const std::string& name, vtkPolyData* mesh) {
  constexpr bool isPng = std::is_same_v<Writer, vtkPNGWriter>;
  auto renderer = vtkSmartPointer<vtkRenderer>::New();
  auto renderWindow = vtkSmartPointer<vtkRenderWindow>::New();
  auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
  auto actor = vtkSmartPointer<vtkActor>::New();
  auto capture = vtkSmartPointer<vtkWindowToImageFilter>::New();
  auto writer = vtkSmartPointer<Writer>::New();
  SetUpSnapshotScene(renderer, renderWindow, mapper, actor, mesh, isPng);
  renderWindow->Render();
  writer->SetInputData(CaptureSnapshot(renderWindow, capture, isPng));
  writer->SetFileName(name.c_str());
  writer->Write();
}

}  // namespace

int RenderFloor(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_floor TABLE.csv OUTPUT_BASE\n");
    return 2;
  }
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  OutlineList outlines;
  if (!ReadOutlineTable(outlines, mesh, argv[1]) || !BuildPrismMesh(outlines, mesh)) {
    std::fprintf(stderr, "render_floor: cannot build the mesh of %s\n", argv[1]);
    return 1;
  }
  const std::string baseName = argv[2];
  for (const int angleX : ViewAnglesDegrees) {
    for (const int angleY : ViewAnglesDegrees) {
      for (const int angleZ : ViewAnglesDegrees) {
        const vtkSmartPointer<vtkPolyData> view = RotatedCopy(mesh, angleX, angleY, angleZ);
        const std::string viewName = ViewName(baseName, angleX, angleY, angleZ);
        RenderPicture<vtkJPEGWriter>(viewName + ".jpg", view);
        RenderPicture<vtkPNGWriter>(viewName + ".png", view);
      }
    }
  }
  return 0;
}

}  // namespace outline_extrude

int main(int argc, char** argv) { return outline_extrude::RenderFloor(argc, argv); }
