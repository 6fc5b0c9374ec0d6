// Polygon shapes for the mesh tests and the benchmarks: generated plans (combs,
// sawtooths, spiral bands, random simple polygons, random stars), the rings of an
// outline table, and the small steps from a plan to TriangulateCaps' inputs and back
// from a cell array to a list of triangles. Every generator is deterministic (the
// random ones given the generator's state), returns a simple polygon running clockwise
// seen from +Z (negative shoelace sum), and only coordinates that a float holds
// exactly, so storing them in vtkPoints changes nothing.
#pragma once

#include "input/outline_types.h"

#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace outline_extrude {

// Plan (x, y) positions of the corners of one outline, in outline order.
using PlanPolygon = std::vector<std::array<double, 2>>;

// A bar with cornerCount / 4 upright teeth (at least one); the cornerCount % 4 corners
// left over bend the bar's underside downwards. Exactly max(cornerCount, 4) corners.
PlanPolygon CombPolygon(int cornerCount);

// A flat base under a sawtooth whose valleys all lie at the same height, so that many
// corners are collinear. Exactly max(cornerCount, 4) corners.
PlanPolygon ZigzagPolygon(int cornerCount);

// A band of constant width wound as a spiral of several turns around a free centre.
// Exactly max(cornerCount, 4) corners.
PlanPolygon SpiralBandPolygon(int cornerCount);

// A random simple polygon through max(cornerCount, 3) random points, in general not
// star-shaped nor monotone (space partitioning: expected time n log n).
PlanPolygon RandomSimplePolygon(std::mt19937& random, int cornerCount);

// max(cornerCount, 3) corners at random distances from a random centre, in order of
// angle around it, so that the polygon is star-shaped around the centre.
PlanPolygon RandomStarPolygon(std::mt19937& random, int cornerCount);

// The x and y of every data row of an outline table (header skipped, empty lines
// passed over), in file order; empty when the file cannot be read.
PlanPolygon ReadRingTable(const std::string& path);

// Points 2k (bottom, z = 0) and 2k + 1 (top, z = 1) for corner k, stored as vtkPoints
// in single precision; the outline lists the bottom ids 0, 2, 4, ...
struct PrismInput {
  vtkSmartPointer<vtkPoints> points;
  Outline outline;
};
PrismInput MakePrismInput(const PlanPolygon& polygon);

using Triangle = std::array<vtkIdType, 3>;

// The cells of `cells` in order; a cell of other than three ids comes out as
// (-1, -1, -1), so that it matches no expected triangle.
std::vector<Triangle> TrianglesOf(vtkCellArray* cells);

// Half the shoelace sum: the polygon's area, negative when it runs clockwise from +Z.
double SignedArea(const PlanPolygon& polygon);

}  // namespace outline_extrude
