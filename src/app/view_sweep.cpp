#include "app/view_sweep.h"

#include "names/output_names.h"
#include "names/stages.h"
#include "output/failure_report.h"
#include "output/output_dispatcher.h"

#include <vtkPolyData.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

namespace outline_extrude {

vtkSmartPointer<vtkPolyData> RotatedCopy(vtkPolyData* mesh, int angleXDegrees, int angleYDegrees,
                                         int angleZDegrees) {
  // Pre-multiplied: the matrix is Rx * Ry * Rz, so points turn about z first.
  auto transform = vtkSmartPointer<vtkTransform>::New();
  transform->RotateWXYZ(angleXDegrees, 1, 0, 0);
  transform->RotateWXYZ(angleYDegrees, 0, 1, 0);
  transform->RotateWXYZ(angleZDegrees, 0, 0, 1);
  auto rotation = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
  rotation->SetInputData(mesh);
  rotation->SetTransform(transform);
  rotation->Update();
  vtkPolyData* view = rotation->GetOutput();
  // The filter reports an allocation that fails and goes on with a short copy.
  if (view->GetNumberOfPoints() != mesh->GetNumberOfPoints()) throw std::bad_alloc();
  return view;
}

int RunViewSweep(vtkPolyData* mesh, const std::string& baseName, const DisplayConnection* display) {
  for (const int angleX : ViewAnglesDegrees) {
    for (const int angleY : ViewAnglesDegrees) {
      for (const int angleZ : ViewAnglesDegrees) {
        const std::string viewName = ViewName(baseName, angleX, angleY, angleZ);
        const std::string jpegName = viewName + ".jpg";
        const std::string pngName = viewName + ".png";
        // The rotated copy is made for the JPEG, which fails when it cannot be made.
        vtkSmartPointer<vtkPolyData> view;
        if (!WithinMemory(jpegName, [&] {
              view = RotatedCopy(mesh, angleX, angleY, angleZ);
              return WriteOutput(jpegName, view, display);
            })) {
          return JpegStage;
        }
        if (!WithinMemory(pngName, [&] { return WriteOutput(pngName, view, display); }))
          return PngStage;
      }
    }
  }
  return NoFailure;
}

}  // namespace outline_extrude
