// Entry checks shared by the wall and cap builders, so that every outline the walls
// accept gets its caps too.
#pragma once

#include "input/outline_types.h"

#include <vtkCellArray.h>
#include <vtkPoints.h>

namespace outline_extrude {

// True when the outline has three or more ids, all naming existing bottom points, and
// both containers are present. Top ids (id + 1) are taken to exist.
inline bool IsUsableOutline(const Outline& outline, vtkPoints* points, vtkCellArray* cells) {
  const vtkIdType pointCount = points ? points->GetNumberOfPoints() : 0;
  if (outline.size() < 3 || pointCount < 3 || !cells) return false;
  for (const std::int32_t id : outline) {
    if (id < 0 || id >= pointCount) return false;
  }
  return true;
}

}  // namespace outline_extrude
