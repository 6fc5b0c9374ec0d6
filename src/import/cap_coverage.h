// Cap coverage: what the converter's prism builder makes of one outline the importer is
// about to write. The corners go through the same single-precision points, the same
// closing-row drop and the same cap clipper (TriangulateCaps); the caps cover the outline
// when every corner is kept, the clipper finds every triangle and the triangles add up to
// the outline's area without folding. Keeps its scratch containers from call to call;
// never changes the corners it is given.
#pragma once

#include "mesh/plan_vectors.h"

#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>

#include <vector>

namespace outline_extrude::import {

// Corners of one outline in writing order, without a closing repeat.
using PlanRing = std::vector<Plan>;

// Twice the signed area of the ring (shoelace): negative when it runs clockwise seen
// from +Z (x east, y north), positive counter-clockwise.
double TwiceSignedArea(const PlanRing& ring);

// The value a float holds nearest to `value`, as the converter stores coordinates.
double SinglePrecision(double value);

class CapCoverage {
 public:
  CapCoverage();

  // True when the converter, reading `corners` (values a float holds, clockwise seen
  // from +Z) as consecutive rows, keeps all of them and closes the prism with caps that
  // cover the outline exactly once: 2(m - 2) triangles whose bottom areas, all taken
  // positive, add up to the outline's area within single precision.
  // A last corner that the builder would take for a closing repeat of the first (within
  // its distance, not equal) is kept when the table repeats the first after it: see
  // ClosingRowNeeded.
  bool CoversOutline(const PlanRing& corners);

  // True when the last outline given is kept whole only with its first corner written
  // again after the last.
  bool ClosingRowNeeded() const { return closingRow_; }

  // The bottom-cap triangles' area, each taken positive, and how many caps' triangles
  // (both caps) the clipper found, for the last outline given.
  double BottomCapArea() const { return bottomCapArea_; }
  long CapTriangleCount() const { return capTriangleCount_; }

 private:
  vtkSmartPointer<vtkPoints> points_;
  vtkSmartPointer<vtkCellArray> cells_;
  double bottomCapArea_ = 0;
  long capTriangleCount_ = 0;
  bool closingRow_ = false;
};

}  // namespace outline_extrude::import
