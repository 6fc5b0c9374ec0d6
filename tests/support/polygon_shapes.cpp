#include "support/polygon_shapes.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <locale>
#include <sstream>

namespace outline_extrude {

namespace {

using Plan = std::array<double, 2>;

constexpr double Pi = 3.14159265358979323846;

// The nearest values that a float holds, so that vtkPoints stores the corner unchanged.
// Volatile on purpose: GCC 12's straight-line vectoriser drops a pair of double-float-
// double round trips, returning x and y unrounded.
Plan FloatPlan(double x, double y) {
  const volatile float stored[2] = {static_cast<float>(x), static_cast<float>(y)};
  return {stored[0], stored[1]};
}

// A value in [0, 1) with 24 random bits: exact in a float, and the same with every
// standard library (the distributions of <random> are not).
double UnitRandom(std::mt19937& random) { return static_cast<double>(random() >> 8) / 16777216.0; }

// An index in [0, count), count > 0.
std::size_t RandomIndex(std::mt19937& random, std::size_t count) {
  return static_cast<std::size_t>(random()) % count;
}

// z of (a - origin) x (b - origin): positive when b lies counter-clockwise of a.
double Turn(const Plan& origin, const Plan& a, const Plan& b) {
  return (a[0] - origin[0]) * (b[1] - origin[1]) - (a[1] - origin[1]) * (b[0] - origin[0]);
}

// Appends a simple chain from `from` to `to` (neither appended) through every point of
// `inner`, lying in the convex hull of those points. A line through a random pivot and
// a point of the segment from-to separates the two sub-chains, so they cannot cross.
void AppendChain(std::mt19937& random, const Plan& from, const Plan& to,
                 const std::vector<Plan>& inner, PlanPolygon& chain) {
  if (inner.empty()) return;
  const std::size_t pivotIndex = RandomIndex(random, inner.size());
  const Plan pivot = inner[pivotIndex];
  const double along = 0.25 + 0.5 * UnitRandom(random);
  const Plan through = {from[0] + along * (to[0] - from[0]), from[1] + along * (to[1] - from[1])};
  const double fromSide = Turn(pivot, through, from);
  std::vector<Plan> nearFrom;
  std::vector<Plan> nearTo;
  for (std::size_t k = 0; k < inner.size(); ++k) {
    if (k == pivotIndex) continue;
    (Turn(pivot, through, inner[k]) * fromSide > 0 ? nearFrom : nearTo).push_back(inner[k]);
  }
  AppendChain(random, from, pivot, nearFrom, chain);
  chain.push_back(pivot);
  AppendChain(random, pivot, to, nearTo, chain);
}

// The corner of a spiral of radius angle / 2pi at `angle`, pushed `offset` outwards
// and `ahead` along the turn; y is mirrored so that the band runs clockwise.
Plan SpiralPoint(double angle, double offset, double ahead) {
  const double radius = angle / (2 * Pi) + offset;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return FloatPlan(radius * c - ahead * s, -(radius * s + ahead * c));
}

}  // namespace

PlanPolygon CombPolygon(int cornerCount) {
  const int corners = std::max(cornerCount, 4);
  const int teeth = corners / 4;
  const int underside = corners % 4;
  PlanPolygon polygon;
  // Tooth i spans x from 2i to 2i + 1 and rises to y = 3 over the bar 0 <= y <= 1;
  // up its left side, across and down its right side: clockwise.
  for (int tooth = 0; tooth < teeth; ++tooth) {
    const double left = 2.0 * tooth;
    polygon.push_back({left, tooth == 0 ? 0.0 : 1.0});
    polygon.push_back({left, 3.0});
    polygon.push_back({left + 1, 3.0});
    polygon.push_back({left + 1, tooth == teeth - 1 ? 0.0 : 1.0});
  }
  const double right = 2.0 * teeth - 1;
  for (int k = 0; k < underside; ++k) {
    polygon.push_back(FloatPlan(right * (underside - k) / (underside + 1), -1.0));
  }
  return polygon;
}

PlanPolygon ZigzagPolygon(int cornerCount) {
  const int teeth = std::max(cornerCount, 4) - 2;
  PlanPolygon polygon{{0.0, 0.0}};
  // Valleys at y = 1, peaks at y = 2, from left to right over the base at y = 0.
  for (int k = 0; k < teeth; ++k) polygon.push_back({double(k), k % 2 == 0 ? 1.0 : 2.0});
  polygon.push_back({double(teeth - 1), 0.0});
  return polygon;
}

PlanPolygon SpiralBandPolygon(int cornerCount) {
  const int corners = std::max(cornerCount, 4);
  const int samples = corners / 2;
  // Turns one apart, a band half as wide as a turn; at least eight samples a turn.
  const double turns = std::min(std::max(1.0, std::sqrt(double(samples)) / 4), (samples - 1) / 8.0);
  const double step = 2 * Pi * turns / (samples - 1);
  const double start = 2 * Pi;
  constexpr double HalfWidth = 0.25;
  PlanPolygon polygon;
  for (int k = 0; k < samples; ++k) polygon.push_back(SpiralPoint(start + k * step, HalfWidth, 0));
  // An odd corner count gets a pointed end.
  const double end = start + (samples - 1) * step;
  if (corners % 2 == 1) polygon.push_back(SpiralPoint(end, 0, HalfWidth));
  for (int k = samples - 1; k >= 0; --k)
    polygon.push_back(SpiralPoint(start + k * step, -HalfWidth, 0));
  return polygon;
}

PlanPolygon RandomSimplePolygon(std::mt19937& random, int cornerCount) {
  const int corners = std::max(cornerCount, 3);
  std::vector<Plan> points;
  for (int k = 0; k < corners; ++k) {
    points.push_back({1024 * UnitRandom(random), 1024 * UnitRandom(random)});
  }
  const Plan from = points[0];
  const Plan to = points[1];
  std::vector<Plan> left;
  std::vector<Plan> right;
  for (int k = 2; k < corners; ++k)
    (Turn(from, to, points[k]) > 0 ? left : right).push_back(points[k]);
  // From `from` to `to` by the left of that line and back by its right: clockwise.
  PlanPolygon polygon{from};
  AppendChain(random, from, to, left, polygon);
  polygon.push_back(to);
  AppendChain(random, to, from, right, polygon);
  return polygon;
}

PlanPolygon RandomStarPolygon(std::mt19937& random, int cornerCount) {
  const int corners = std::max(cornerCount, 3);
  const double centreX = 64 * UnitRandom(random) - 32;
  const double centreY = 64 * UnitRandom(random) - 32;
  PlanPolygon polygon;
  for (int k = 0; k < corners; ++k) {
    // Decreasing angles (clockwise), never more than 1.4 / corners of a turn apart,
    // which stays below half a turn, so the centre sees every edge from inside.
    const double angle = -2 * Pi * (k + 0.4 * UnitRandom(random)) / corners;
    const double radius = 1 + 15 * UnitRandom(random);
    polygon.push_back(
        FloatPlan(centreX + radius * std::cos(angle), centreY + radius * std::sin(angle)));
  }
  return polygon;
}

PlanPolygon ReadRingTable(const std::string& path) {
  PlanPolygon polygon;
  std::ifstream file(path);
  std::string line;
  if (!std::getline(file, line)) return polygon;  // the header
  while (std::getline(file, line)) {
    std::istringstream row(line);
    row.imbue(std::locale::classic());
    double x = 0;
    double y = 0;
    if (row >> x && row.ignore(1) && row >> y) polygon.push_back({x, y});
  }
  return polygon;
}

PrismInput MakePrismInput(const PlanPolygon& polygon) {
  PrismInput input{vtkSmartPointer<vtkPoints>::New(), {}};
  for (std::size_t k = 0; k < polygon.size(); ++k) {
    input.points->InsertNextPoint(polygon[k][0], polygon[k][1], 0);
    input.points->InsertNextPoint(polygon[k][0], polygon[k][1], 1);
    input.outline.push_back(static_cast<std::int32_t>(2 * k));
  }
  return input;
}

std::vector<Triangle> TrianglesOf(vtkCellArray* cells) {
  std::vector<Triangle> triangles;
  for (vtkIdType cell = 0; cell < cells->GetNumberOfCells(); ++cell) {
    vtkIdType size = 0;
    const vtkIdType* ids = nullptr;
    cells->GetCellAtId(cell, size, ids);
    triangles.push_back(size == 3 ? Triangle{ids[0], ids[1], ids[2]} : Triangle{-1, -1, -1});
  }
  return triangles;
}

double SignedArea(const PlanPolygon& polygon) {
  double sum = 0;
  for (std::size_t k = 0; k < polygon.size(); ++k) {
    const Plan& here = polygon[k];
    const Plan& next = polygon[(k + 1) % polygon.size()];
    sum += here[0] * next[1] - next[0] * here[1];
  }
  return sum / 2;
}

}  // namespace outline_extrude
