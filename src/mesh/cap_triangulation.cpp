#include "mesh/cap_triangulation.h"

#include "mesh/outline_checks.h"

#include <vtkCellArray.h>
#include <vtkPoints.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The caps are clipped in passes. Each pass walks once around the polygon as it stood
// when the pass began and clips every ear it meets whose neighbours were not clipped
// before it in the same pass; the next pass works on what is left. The triangle list
// is fixed to the id, so everything below that saves time keeps every test, every
// comparison and every in-place normalisation of the plain reading in its order:
//  - a window's convexity is a pure function of its three positions, so a tip found
//    reflex is not visited again until one of its neighbours changes;
//  - the emptiness test looks only at positions that a uniform grid puts near the
//    ear's tip, in increasing position order; positions it leaves out lie beyond the
//    distance pre-filter, which rejects them before any vector is touched.

namespace {

constexpr double DegreesPerRadian = 57.29577951308232;

// Below this many corners the grid is a single cell.
constexpr std::size_t SmallOutline = 48;

struct Plan {
  double x;
  double y;
};

// Returns the length of v, then divides v by it unless it is 0.
double Normalise(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length != 0) {
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
  }
  return length;
}

// The vector from `from` to `to` in the plan (z is 0).
void PlanVector(Plan from, Plan to, double v[3]) {
  v[0] = to.x - from.x;
  v[1] = to.y - from.y;
  v[2] = 0;
}

// z of u x v: positive when v lies counter-clockwise of u seen from +Z.
double Turn(const double u[3], const double v[3]) { return u[0] * v[1] - u[1] * v[0]; }

// The quantities of a candidate ear A, B, C with tip B. BA and AB stay live: every
// emptiness test that reaches an angle normalises them again in place.
struct Ear {
  Plan a, b;
  double ba[3], ab[3];
  double maxLen, angB, angA;
  bool convex;
};

Ear FormEar(Plan a, Plan b, Plan c) {
  Ear ear{};
  ear.a = a;
  ear.b = b;
  double bc[3];
  double ac[3];
  PlanVector(b, a, ear.ba);
  PlanVector(b, c, bc);
  const double len1 = Normalise(ear.ba);
  const double len2 = Normalise(bc);
  ear.maxLen = len2 > len1 ? len2 : len1;
  ear.angB = AngleBetweenDegrees(ear.ba, bc);
  PlanVector(a, c, ac);
  PlanVector(a, b, ear.ab);
  ear.angA = AngleBetweenDegrees(ac, ear.ab);
  const double crossB = Turn(ear.ba, bc);
  const double crossA = Turn(ac, ear.ab);
  // Strict on purpose: collinear and counter-clockwise turns never qualify.
  ear.convex = ear.angB > 0 && crossB > 0 && ear.angA > 0 && crossA > 0;
  return ear;
}

// True when q lies in the ear: side B-C and diagonal A-C included, side A-B excluded.
// The tests run in their fixed order, each group's angle only once the earlier hold.
bool BlocksEar(Ear& ear, Plan q) {
  double bq[3];
  PlanVector(ear.b, q, bq);
  const double lenQB = Normalise(bq);
  if (!(lenQB <= ear.maxLen)) return false;  // distance pre-filter
  const double angQB = AngleBetweenDegrees(ear.ba, bq);
  if (!(angQB >= 0 && angQB <= ear.angB && Turn(ear.ba, bq) > 0)) return false;
  double aq[3];
  PlanVector(ear.a, q, aq);
  const double angQA = AngleBetweenDegrees(aq, ear.ab);
  return angQA >= 0 && angQA <= ear.angA && Turn(aq, ear.ab) > 0;
}

// Uniform grid over the plan positions of a pass, answering "which positions may lie
// within r of B" with a superset, so that the exact distance test stays the judge.
class CandidateGrid {
 public:
  // Indexes `positions` (ascending); positions with a non-finite coordinate are
  // returned by every query.
  void Build(const std::vector<Plan>& plan, const std::vector<int>& positions) {
    unbounded_.clear();
    std::vector<int> bounded;
    bounded.reserve(positions.size());
    for (const int k : positions) {
      (std::isfinite(plan[k].x) && std::isfinite(plan[k].y) ? bounded : unbounded_).push_back(k);
    }
    indexedCount_ = positions.size();
    FitCells(plan, bounded);
    cellStart_.assign(static_cast<std::size_t>(columns_) * rows_ + 1, 0);
    for (const int k : bounded) ++cellStart_[CellOf(plan[k]) + 1];
    for (std::size_t i = 1; i < cellStart_.size(); ++i) cellStart_[i] += cellStart_[i - 1];
    entries_.resize(bounded.size());
    std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (const int k : bounded) entries_[static_cast<std::size_t>(fill[CellOf(plan[k])]++)] = k;
  }

  std::size_t IndexedCount() const { return indexedCount_; }

  // Appends every indexed position that may lie within `radius` of `centre`.
  void Gather(Plan centre, double radius, std::vector<int>& out) const {
    out.insert(out.end(), unbounded_.begin(), unbounded_.end());
    if (!std::isfinite(radius) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) {
      out.insert(out.end(), entries_.begin(), entries_.end());
      return;
    }
    // A margin for the rounding of the query box; the exact test comes later.
    const double reach =
        radius * (1 + 1e-9) + (std::fabs(centre.x) + std::fabs(centre.y)) * 1e-12;
    const int column0 = Coordinate(centre.x - reach, minX_, columns_);
    const int column1 = Coordinate(centre.x + reach, minX_, columns_);
    const int row0 = Coordinate(centre.y - reach, minY_, rows_);
    const int row1 = Coordinate(centre.y + reach, minY_, rows_);
    for (int row = row0; row <= row1; ++row) {
      const std::size_t rowStart = static_cast<std::size_t>(row) * columns_;
      const auto begin = entries_.begin() + cellStart_[rowStart + column0];
      const auto end = entries_.begin() + cellStart_[rowStart + column1 + 1];
      out.insert(out.end(), begin, end);
    }
  }

 private:
  // Square cells of about one position each, at most four cells a position.
  void FitCells(const std::vector<Plan>& plan, const std::vector<int>& bounded) {
    columns_ = rows_ = 1;
    cellSize_ = 1;
    minX_ = minY_ = 0;
    if (bounded.size() < SmallOutline) return;
    double maxX = plan[bounded.front()].x, maxY = plan[bounded.front()].y;
    minX_ = maxX;
    minY_ = maxY;
    for (const int k : bounded) {
      minX_ = std::min(minX_, plan[k].x);
      maxX = std::max(maxX, plan[k].x);
      minY_ = std::min(minY_, plan[k].y);
      maxY = std::max(maxY, plan[k].y);
    }
    const double width = maxX - minX_, height = maxY - minY_;
    const auto count = static_cast<double>(bounded.size());
    double size = std::sqrt(width * height / count);
    if (!(size > 0)) size = std::max(width, height) / count;
    if (!(size > 0) || !std::isfinite(size)) return;
    const double cells = (width / size + 1) * (height / size + 1);
    if (cells > 4 * count) size *= std::sqrt(cells / (4 * count));
    cellSize_ = size;
    columns_ = static_cast<int>(width / size) + 1;
    rows_ = static_cast<int>(height / size) + 1;
  }

  // Monotone in value, so a query box never misses a cell that holds a position in it.
  int Coordinate(double value, double origin, int count) const {
    const double cell = (value - origin) / cellSize_;
    if (!(cell > 0)) return 0;
    if (cell >= count - 1) return count - 1;
    return static_cast<int>(cell);
  }

  std::size_t CellOf(Plan p) const {
    return static_cast<std::size_t>(Coordinate(p.y, minY_, rows_)) * columns_ +
           static_cast<std::size_t>(Coordinate(p.x, minX_, columns_));
  }

  double minX_ = 0, minY_ = 0, cellSize_ = 1;
  int columns_ = 1, rows_ = 1;
  std::size_t indexedCount_ = 0;
  std::vector<int> cellStart_;
  std::vector<int> entries_;
  std::vector<int> unbounded_;
};

// The cap pair of the ear at positions a, b, c with tip b: the bottom triangle
// (a, c, b), then the top triangle (a, b, c) on the top ids.
void AppendCapPair(const Outline& ids, int a, int b, int c, vtkCellArray* cells) {
  const vtkIdType bottom[3] = {ids[a], ids[c], ids[b]};
  const vtkIdType top[3] = {vtkIdType{ids[a]} + 1, vtkIdType{ids[b]} + 1, vtkIdType{ids[c]} + 1};
  cells->InsertNextCell(3, bottom);
  cells->InsertNextCell(3, top);
}

enum class Verdict : unsigned char { Unknown, Convex, Reflex };

// Clips the caps of one outline of four or more ids, pass after pass. Positions index
// the outline; the polygon of a pass is the circular list of positions still alive, in
// outline order, so the pass's own position order is the outline's.
class EarClipper {
 public:
  EarClipper(const Outline& outline, vtkPoints* points, vtkCellArray* cells)
      : ids_(outline), cells_(cells), count_(outline.size()), plan_(count_), prev_(count_),
        next_(count_), gone_(count_, 0), clipped_(count_, 0), verdict_(count_, Verdict::Unknown) {
    for (std::size_t k = 0; k < count_; ++k) {
      double position[3];
      points->GetPoint(outline[k], position);
      plan_[k] = {position[0], position[1]};
      prev_[k] = static_cast<int>((k + count_ - 1) % count_);
      next_[k] = static_cast<int>((k + 1) % count_);
      active_.push_back(static_cast<int>(k));
    }
    grid_.Build(plan_, active_);
  }

  void Run() {
    while (RunPass()) {
    }
  }

 private:
  // One pass: windows in the order (n-2, n-1, 0), (n-1, 0, 1), ..., so the last tip
  // comes first. Returns false when the triangulation is over.
  bool RunPass() {
    const int last = prev_[first_];
    if (verdict_[last] != Verdict::Reflex) VisitWindow(last);
    for (const int tip : active_) {
      if (tip != last) VisitWindow(tip);
    }
    const std::size_t survivors = count_ - clippedTips_.size();
    if (clippedTips_.empty() || survivors < 3) return false;
    RemoveClippedTips();
    if (survivors == 3) {
      const int second = next_[first_];
      AppendCapPair(ids_, first_, second, next_[second], cells_);
      return false;
    }
    if (grid_.IndexedCount() > 2 * count_) grid_.Build(plan_, AlivePositions());
    return true;
  }

  void VisitWindow(int tip) {
    const int a = prev_[tip];
    const int c = next_[tip];
    if (clipped_[a] || clipped_[c]) return;  // a neighbour went earlier in this pass
    Ear ear = FormEar(plan_[a], plan_[tip], plan_[c]);
    if (!ear.convex) {
      verdict_[tip] = Verdict::Reflex;
      return;
    }
    verdict_[tip] = Verdict::Convex;
    if (!IsEarEmpty(ear, a, tip, c)) return;
    clipped_[tip] = 1;
    clippedTips_.push_back(tip);
    AppendEar(a, tip, c);
  }

  // Every position of the pass other than a, b and c takes part, those clipped
  // earlier in this pass included, in increasing order up to the first that blocks.
  bool IsEarEmpty(Ear& ear, int a, int b, int c) {
    candidates_.clear();
    grid_.Gather(ear.b, ear.maxLen, candidates_);
    const auto isLeftOut = [&](int k) { return gone_[k] || k == a || k == b || k == c; };
    candidates_.erase(std::remove_if(candidates_.begin(), candidates_.end(), isLeftOut),
                      candidates_.end());
    std::sort(candidates_.begin(), candidates_.end());
    for (const int k : candidates_) {
      if (BlocksEar(ear, plan_[k])) return false;
    }
    return true;
  }

  // Unlinks the tips clipped in this pass; their neighbours' windows change.
  void RemoveClippedTips() {
    std::vector<int> changed;
    for (const int tip : clippedTips_) {
      const int a = prev_[tip];
      const int c = next_[tip];
      next_[a] = c;
      prev_[c] = a;
      gone_[tip] = 1;
      clipped_[tip] = 0;
      verdict_[a] = verdict_[c] = Verdict::Unknown;
      changed.push_back(a);
      changed.push_back(c);
      if (tip == first_) first_ = c;
    }
    count_ -= clippedTips_.size();
    clippedTips_.clear();
    const auto isSettled = [&](int k) { return gone_[k] || verdict_[k] == Verdict::Reflex; };
    active_.erase(std::remove_if(active_.begin(), active_.end(), isSettled), active_.end());
    active_.insert(active_.end(), changed.begin(), changed.end());
    std::sort(active_.begin(), active_.end());
    active_.erase(std::unique(active_.begin(), active_.end()), active_.end());
  }

  std::vector<int> AlivePositions() const {
    std::vector<int> alive;
    int k = first_;
    do {
      alive.push_back(k);
      k = next_[k];
    } while (k != first_);
    return alive;
  }

  void AppendEar(int a, int b, int c) { AppendCapPair(ids_, a, b, c, cells_); }

  const Outline& ids_;
  vtkCellArray* cells_;
  std::size_t count_;  // positions alive in the current pass
  std::vector<Plan> plan_;
  std::vector<int> prev_, next_;
  std::vector<char> gone_;     // clipped in an earlier pass
  std::vector<char> clipped_;  // clipped in this pass
  std::vector<Verdict> verdict_;
  std::vector<int> active_;  // alive tips not known to be reflex, ascending
  std::vector<int> clippedTips_;
  std::vector<int> candidates_;
  int first_ = 0;
  CandidateGrid grid_;
};

}  // namespace

double AngleBetweenDegrees(double u[3], double v[3]) {
  Normalise(u);
  Normalise(v);
  const double cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                           u[0] * v[1] - u[1] * v[0]};
  const double crossLength =
      std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
  const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  return std::atan2(crossLength, dot) * DegreesPerRadian;
}

bool TriangulateCaps(const Outline& outline, vtkPoints* points, vtkCellArray* cells) {
  if (!IsUsableOutline(outline, points, cells)) return false;
  if (outline.size() == 3) {
    // Three ids are capped as they stand, with no geometric test: any orientation,
    // collinear or coincident.
    AppendCapPair(outline, 0, 1, 2, cells);
    return true;
  }
  EarClipper(outline, points, cells).Run();
  return true;
}
