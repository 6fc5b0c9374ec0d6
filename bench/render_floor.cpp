// Rendering floor: the 54 pictures of one table and nothing else, to time a whole run of
// outline-extrude against. Builds the same mesh (reading and building a sample table
// costs microseconds) and the same 27 rotated copies, then renders each with the same
// scene set-up (snapshot_scene.h), window size and image writers straight through VTK: no
// dispatcher, no display connection class of ours, no temporary files, no mesh files.
// Its pictures match the program's byte for byte.
// Every window opens a display connection of its own (the fresh-connection floor), or
// with --shared-connection draws through one opened here for the whole run, as the
// program does (the shared-connection floor). --phases prints the mesh's triangles and
// the mean milliseconds of each phase of a picture; --views K renders only the first K
// views.
// Usage: render_floor [--shared-connection] [--phases] [--views K] TABLE.csv OUTPUT_BASE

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
#include <vtkXOpenGLRenderWindow.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace outline_extrude {
namespace {

using Clock = std::chrono::steady_clock;

// Seconds spent in each phase, summed over the pictures.
struct PhaseSeconds {
  double window = 0;    // the scene objects, the window and its OpenGL context
  double render = 0;    // the first draw: shaders, buffers, framebuffer
  double capture = 0;   // the capture filter's draw and the read-back
  double encode = 0;    // the image writer
  double teardown = 0;  // releasing every object of the picture
  int pictures = 0;
};

double SecondsSince(Clock::time_point& mark) {
  const Clock::time_point now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - mark).count();
  mark = now;
  return seconds;
}

// One picture, with the scene and the capture of the snapshot renderer; through
// `display` when it is not null.
template <typename Writer>
void RenderPicture(const std::string& name, vtkPolyData* mesh, Display* display,
                   PhaseSeconds& phases) {
  constexpr bool isPng = std::is_same_v<Writer, vtkPNGWriter>;
  Clock::time_point mark = Clock::now();
  {
    auto renderer = vtkSmartPointer<vtkRenderer>::New();
    auto renderWindow = vtkSmartPointer<vtkRenderWindow>::New();
    auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
    auto actor = vtkSmartPointer<vtkActor>::New();
    auto capture = vtkSmartPointer<vtkWindowToImageFilter>::New();
    auto writer = vtkSmartPointer<Writer>::New();
    auto* xWindow = vtkXOpenGLRenderWindow::SafeDownCast(renderWindow);
    if (display && xWindow) xWindow->SetDisplayId(display);
    SetUpSnapshotScene(renderer, renderWindow, mapper, actor, mesh, isPng);
    if (xWindow) xWindow->Initialize();  // what the first Render does first, timed apart
    phases.window += SecondsSince(mark);
    renderWindow->Render();
    phases.render += SecondsSince(mark);
    writer->SetInputData(CaptureSnapshot(renderWindow, capture, isPng));
    phases.capture += SecondsSince(mark);
    writer->SetFileName(name.c_str());
    writer->Write();
    phases.encode += SecondsSince(mark);
  }
  phases.teardown += SecondsSince(mark);
  ++phases.pictures;
}

// One line of word and figure pairs: the mesh's triangles, then each phase.
void PrintPhases(const PhaseSeconds& phases, vtkIdType triangles) {
  const double perPicture = 1e3 / (phases.pictures > 0 ? phases.pictures : 1);
  std::printf("triangles %lld window %.1f render %.1f capture %.1f encode %.1f teardown %.1f\n",
              static_cast<long long>(triangles), phases.window * perPicture,
              phases.render * perPicture, phases.capture * perPicture, phases.encode * perPicture,
              phases.teardown * perPicture);
}

struct FloorOptions {
  bool sharedConnection = false;
  bool phases = false;
  int views = 27;
  const char* table = nullptr;
  const char* baseName = nullptr;
};

bool ReadFloorOptions(int argc, char** argv, FloorOptions& options) {
  int position = 1;
  for (; position < argc && argv[position][0] == '-'; ++position) {
    if (std::strcmp(argv[position], "--shared-connection") == 0) {
      options.sharedConnection = true;
    } else if (std::strcmp(argv[position], "--phases") == 0) {
      options.phases = true;
    } else if (std::strcmp(argv[position], "--views") == 0 && position + 1 < argc) {
      options.views = std::atoi(argv[++position]);
    } else {
      return false;
    }
  }
  if (argc - position != 2) return false;
  options.table = argv[position];
  options.baseName = argv[position + 1];
  return true;
}

}  // namespace

int RenderFloor(int argc, char** argv) {
  FloorOptions options;
  if (!ReadFloorOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: render_floor [--shared-connection] [--phases] [--views K] "
                 "TABLE.csv OUTPUT_BASE\n");
    return 2;
  }
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  OutlineList outlines;
  if (!ReadOutlineTable(outlines, mesh, options.table) || !BuildPrismMesh(outlines, mesh)) {
    std::fprintf(stderr, "render_floor: cannot build the mesh of %s\n", options.table);
    return 1;
  }
  Display* display = options.sharedConnection ? XOpenDisplay(nullptr) : nullptr;
  if (options.sharedConnection && !display) {
    std::fprintf(stderr, "render_floor: cannot open the display\n");
    return 1;
  }
  PhaseSeconds phases;
  const std::string baseName = options.baseName;
  int view = 0;
  for (const int angleX : ViewAnglesDegrees) {
    for (const int angleY : ViewAnglesDegrees) {
      for (const int angleZ : ViewAnglesDegrees) {
        if (view++ >= options.views) continue;
        const vtkSmartPointer<vtkPolyData> rotated = RotatedCopy(mesh, angleX, angleY, angleZ);
        const std::string viewName = ViewName(baseName, angleX, angleY, angleZ);
        RenderPicture<vtkJPEGWriter>(viewName + ".jpg", rotated, display, phases);
        RenderPicture<vtkPNGWriter>(viewName + ".png", rotated, display, phases);
      }
    }
  }
  if (display) XCloseDisplay(display);
  if (options.phases) PrintPhases(phases, mesh->GetNumberOfPolys());
  return 0;
}

}  // namespace outline_extrude

int main(int argc, char** argv) { return outline_extrude::RenderFloor(argc, argv); }
