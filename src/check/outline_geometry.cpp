#include "check/outline_geometry.h"

#include "mesh/cap_triangulation.h"

#include <vtkCellArray.h>
#include <vtkPoints.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace outline_extrude::check {

namespace {

Plan PlanOf(vtkPoints* points, std::int32_t id) {
  double position[3];
  points->GetPoint(id, position);
  return {position[0], position[1]};
}

std::vector<Plan> PlanOf(const Outline& corners, vtkPoints* points) {
  std::vector<Plan> plan;
  plan.reserve(corners.size());
  for (const std::int32_t id : corners) plan.push_back(PlanOf(points, id));
  return plan;
}

bool SamePosition(Plan a, Plan b) { return a.x == b.x && a.y == b.y; }

// Twice the signed plan area of triangle abc, about a.
double TwiceTriangleArea(Plan a, Plan b, Plan c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The diagonal of the bounding box of the positions.
double Diagonal(const std::vector<Plan>& positions) {
  if (positions.empty()) return 0;
  Plan low = positions.front(), high = low;
  for (const Plan position : positions) {
    low = {std::min(low.x, position.x), std::min(low.y, position.y)};
    high = {std::max(high.x, position.x), std::max(high.y, position.y)};
  }
  return std::hypot(high.x - low.x, high.y - low.y);
}

// -1, 0 or 1: the side of c seen from a towards b (1: to the left, counter-clockwise).
int Side(Plan a, Plan b, Plan c) {
  const double turn = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  return (turn > 0) - (turn < 0);
}

// c, collinear with a and b, lies between them.
bool WithinSpan(Plan a, Plan b, Plan c) {
  return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
         c.y <= std::max(a.y, b.y);
}

// How edge ab meets edge cd, which share no end position: not at all, in one point
// inside both (cross), or with an end on the other edge (touch).
enum class Meeting { None, Touch, Cross };
Meeting EdgesMeet(Plan a, Plan b, Plan c, Plan d) {
  const int abc = Side(a, b, c), abd = Side(a, b, d), cda = Side(c, d, a), cdb = Side(c, d, b);
  if (abc * abd < 0 && cda * cdb < 0) return Meeting::Cross;
  if ((abc == 0 && WithinSpan(a, b, c)) || (abd == 0 && WithinSpan(a, b, d)) ||
      (cda == 0 && WithinSpan(c, d, a)) || (cdb == 0 && WithinSpan(c, d, b))) {
    return Meeting::Touch;
  }
  return Meeting::None;
}

void FindRepeats(const std::vector<Plan>& plan, std::size_t limit,
                 std::vector<PlanDefect>& defects) {
  std::vector<std::size_t> order(plan.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return plan[a].x != plan[b].x   ? plan[a].x < plan[b].x
           : plan[a].y != plan[b].y ? plan[a].y < plan[b].y
                                    : a < b;
  });
  for (std::size_t k = 1; k < order.size() && defects.size() < limit; ++k) {
    if (SamePosition(plan[order[k - 1]], plan[order[k]])) {
      defects.push_back({PlanDefect::Repeat, order[k - 1], order[k]});
    }
  }
}

// Every pair of edges that are not neighbours, in outline order of their first edge.
void FindCrossings(const std::vector<Plan>& plan, std::size_t limit,
                   std::vector<PlanDefect>& defects) {
  const std::size_t count = plan.size();
  for (std::size_t i = 0; i < count && defects.size() < limit; ++i) {
    const Plan a = plan[i], b = plan[(i + 1) % count];
    for (std::size_t j = i + 2; j < count && defects.size() < limit; ++j) {
      if (i == 0 && j == count - 1) continue;  // the closing edge neighbours the first
      const Plan c = plan[j], d = plan[(j + 1) % count];
      // Edges meeting at a repeated corner are named as the repeat.
      if (SamePosition(a, c) || SamePosition(a, d) || SamePosition(b, c) || SamePosition(b, d)) {
        continue;
      }
      const Meeting meeting = EdgesMeet(a, b, c, d);
      if (meeting != Meeting::None) {
        defects.push_back(
            {meeting == Meeting::Cross ? PlanDefect::Cross : PlanDefect::Touch, i, j});
      }
    }
  }
}

}  // namespace

double TwiceSignedArea(const Outline& corners, vtkPoints* points) {
  if (corners.empty()) return 0;
  // Taken about the first corner, so that large map coordinates cancel before the
  // products are formed.
  const Plan origin = PlanOf(points, corners.front());
  double sum = 0;
  Plan previous{0, 0};
  for (std::size_t k = 1; k <= corners.size(); ++k) {
    const Plan corner = PlanOf(points, corners[k % corners.size()]);
    const Plan current{corner.x - origin.x, corner.y - origin.y};
    sum += previous.x * current.y - current.x * previous.y;
    previous = current;
  }
  return sum;
}

vtkIdType CapTriangleCount(const Outline& corners, vtkPoints* points, vtkCellArray* scratch) {
  scratch->Reset();
  TriangulateCaps(corners, points, scratch);
  return scratch->GetNumberOfCells();
}

CapCover BottomCapCover(vtkCellArray* capCells, vtkPoints* points) {
  CapCover cover;
  double positive = 0;
  double negative = 0;
  // Cells alternate bottom, top: the top cap is the bottom one's mirror.
  for (vtkIdType cell = 0; cell < capCells->GetNumberOfCells(); cell += 2) {
    vtkIdType size = 0;
    const vtkIdType* ids = nullptr;
    capCells->GetCellAtId(cell, size, ids);
    const double twiceArea = TwiceTriangleArea(PlanOf(points, static_cast<std::int32_t>(ids[0])),
                                               PlanOf(points, static_cast<std::int32_t>(ids[1])),
                                               PlanOf(points, static_cast<std::int32_t>(ids[2])));
    (twiceArea > 0 ? positive : negative) += std::abs(twiceArea);
  }
  cover.twiceCovered = positive + negative;
  // A sliver of the other facing within rounding is no fold.
  const double rounding = 1e-9 * cover.twiceCovered;
  cover.facesBothWays = std::min(positive, negative) > rounding;
  return cover;
}

bool CapsFold(const CapCover& cover, double twiceArea) {
  return cover.facesBothWays || cover.twiceCovered > std::abs(twiceArea) * (1 + 1e-6);
}

PrecisionShift LargestPrecisionShift(const std::vector<Plan>& exactPositions) {
  PrecisionShift shift;
  if (exactPositions.empty()) return shift;
  Plan low = exactPositions.front(), high = low;
  for (std::size_t k = 0; k < exactPositions.size(); ++k) {
    const Plan exact = exactPositions[k];
    low = {std::min(low.x, exact.x), std::min(low.y, exact.y)};
    high = {std::max(high.x, exact.x), std::max(high.y, exact.y)};
    const double distance =
        std::hypot(exact.x - static_cast<float>(exact.x), exact.y - static_cast<float>(exact.y));
    if (distance > shift.largest) shift = {distance, k, 0};
  }
  shift.outlineSize = std::hypot(high.x - low.x, high.y - low.y);
  return shift;
}

double SixSignificantDigits(double value) {
  if (value == 0 || !std::isfinite(value)) return value;
  // Scaled so that the sixth digit is the units, rounded, scaled back: as "%g" prints
  // it, but for the last bit, and without formatting text for every corner.
  const double scale = std::pow(10.0, 5 - std::floor(std::log10(std::abs(value))));
  return std::round(value * scale) / scale;
}

PrecisionShift LargestVtkTextShift(const Outline& corners, vtkPoints* points) {
  const std::vector<Plan> plan = PlanOf(corners, points);
  PrecisionShift shift;
  for (std::size_t k = 0; k < plan.size(); ++k) {
    const double distance = std::hypot(plan[k].x - SixSignificantDigits(plan[k].x),
                                       plan[k].y - SixSignificantDigits(plan[k].y));
    if (distance > shift.largest) shift = {distance, k, 0};
  }
  shift.outlineSize = Diagonal(plan);
  return shift;
}

PlanDefects FindPlanDefects(const Outline& corners, vtkPoints* points, std::size_t limit,
                            std::size_t& pairBudget) {
  const std::vector<Plan> plan = PlanOf(corners, points);
  PlanDefects defects;
  FindRepeats(plan, limit, defects.found);
  const std::size_t pairs = plan.size() * (plan.size() - 1) / 2;
  if (pairs <= pairBudget) {
    pairBudget -= pairs;
    FindCrossings(plan, limit, defects.found);
    defects.crossingsSought = true;
  }
  return defects;
}

}  // namespace outline_extrude::check
