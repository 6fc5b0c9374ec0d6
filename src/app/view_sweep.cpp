#include "app/view_sweep.h"

#include "app/stages.h"

#include "output/output_dispatcher.h"

#include <vtkPolyData.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

vtkSmartPointer<vtkPolyData> RotatedCopy(vtkPolyData* mesh, int angleXDegrees,
                                         int angleYDegrees, int angleZDegrees) {
  // Pre-multiplied: the matrix is Rx * Ry * Rz, so points turn about z first.
  auto transform = vtkSmartPointer<vtkTransform>::New();
  transform->RotateWXYZ(angleXDegrees, 1, 0, 0);
  transform->RotateWXYZ(angleYDegrees, 0, 1, 0);
  transform->RotateWXYZ(angleZDegrees, 0, 0, 1);
  auto rotation = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
  rotation->SetInputData(mesh);
  rotation->SetTransform(transform);
  rotation->Update();
  return rotation->GetOutput();
}

int RunViewSweep(vtkPolyData* mesh, const std::string& baseName) {
  for (const int angleX : ViewAnglesDegrees) {
    for (const int angleY : ViewAnglesDegrees) {
      for (const int angleZ : ViewAnglesDegrees) {
        const vtkSmartPointer<vtkPolyData> view = RotatedCopy(mesh, angleX, angleY, angleZ);
        const std::string viewName = ViewName(baseName, angleX, angleY, angleZ);
        if (!WriteOutput(viewName + ".jpg", view)) return JpegStage;
        if (!WriteOutput(viewName + ".png", view)) return PngStage;
      }
    }
  }
  return NoFailure;
}
