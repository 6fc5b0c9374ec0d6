// Runs TriangulateCaps and the plain reference ear clipper once each on the real rings
// and on the generated worst cases, and reports whether the triangle lists are
// identical (ids, order, corner order), with both times. The reference is quadratic or
// worse: the 100,000-corner cases run only with --large (many minutes each).
// Usage: cap_reference_check [--large]. Exit status 1 when any list differs.

#include "bench_inputs.h"
#include "mesh/cap_triangulation.h"
#include "support/reference_cap_triangulation.h"

#include <vtkCellArray.h>
#include <vtkSmartPointer.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace outline_extrude {
namespace {

using CapClipper = bool (*)(const Outline&, vtkPoints*, vtkCellArray*);

struct TimedTriangles {
  std::vector<Triangle> triangles;
  double seconds;
};

TimedTriangles Clip(CapClipper clip, const PrismInput& input) {
  auto cells = vtkSmartPointer<vtkCellArray>::New();
  const auto start = std::chrono::steady_clock::now();
  clip(input.outline, input.points, cells);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return {TrianglesOf(cells), elapsed.count()};
}

// Prints one line for the case; true when both lists are identical.
bool Compare(const std::string& name, const PlanPolygon& polygon) {
  const PrismInput input = MakePrismInput(polygon);
  const TimedTriangles ours = Clip(TriangulateCaps, input);
  const TimedTriangles reference = Clip(ReferenceTriangulateCaps, input);
  const bool identical = ours.triangles == reference.triangles;
  std::printf("%-24s %7zu corners %8zu triangles  %-9s  ours %.6f s  reference %.3f s\n",
              name.c_str(), polygon.size(), ours.triangles.size(),
              identical ? "identical" : "DIFFERENT", ours.seconds, reference.seconds);
  std::fflush(stdout);
  return identical;
}

}  // namespace

int CheckCapsAgainstReference(int argc, char** argv) {
  const bool large = argc > 1 && std::strcmp(argv[1], "--large") == 0;
  bool allIdentical = true;
  for (const auto& path : RingTables()) {
    allIdentical &= Compare("ring:" + path.stem().string(), ReadRingTable(path.string()));
  }
  std::vector<int> sizes = {1000, 10000};
  if (large) sizes.push_back(100000);
  for (const int size : sizes) {
    for (const ShapeGenerator& shape : WorstCaseShapes) {
      allIdentical &=
          Compare(std::string(shape.name) + ":" + std::to_string(size), shape.make(size));
    }
  }
  return allIdentical ? 0 : 1;
}

}  // namespace outline_extrude

int main(int argc, char** argv) { return outline_extrude::CheckCapsAgainstReference(argc, argv); }
