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
// is fixed to the id, so everything below that saves time gives every test the
// verdict of the plain reading, in-place normalisations included:
//  - a window's convexity is a pure function of its three positions, so a tip found
//    reflex is not visited again until one of its neighbours changes; the convexity
//    test needs the turns only, and the angles are taken once a test needs them;
//  - the emptiness test normalises the ear's BA (and AB) again for every position it
//    tests, and rounding may leave them swinging between a few neighbouring vectors.
//    A position whose verdict is the same whichever of these it meets decides alike
//    in any order. So a k-d tree gives the positions near the ear's triangle (a
//    generous margin covers the rounding of the angle tests), any blocker settles the
//    test, and a tip stays blocked, unvisited, until that blocker is clipped or a
//    neighbour changes;
//  - otherwise (rarely) every position within the distance pre-filter is tested in
//    increasing position order, as the plain reading does; positions the tree leaves
//    out lie beyond the pre-filter, which rejects them before any vector is touched.

namespace {

constexpr double DegreesPerRadian = 57.29577951308232;

// The tree's leaves hold at most this many positions; up to SmallOutline positions
// make no tree at all, and are searched straight through.
constexpr int LeafSize = 16;
constexpr std::size_t SmallOutline = 32;

// Relative margin of the tree's box tests: the angle and turn tests of an emptiness
// test err by a few units of 1e-16 of the lengths and coordinates involved.
constexpr double BoxMargin = 1e-11;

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

bool IsFinite(Plan p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The states an emptiness test may find v in before its own normalisation: v itself,
// then what normalising it again and again makes of it, as long as that normalisation
// gives a vector not given before. Rounding may leave a unit vector swinging between
// two neighbours instead of coming to rest.
struct NormalisationCycle {
  static constexpr int MaxStates = 4;
  double states[MaxStates][3];
  int count = 0;

  // False when the vectors do not repeat within MaxStates normalisations.
  bool Follow(const double v[3]) {
    // Seen by the first test: v normalised once, not v (case: AB at rest only after
    // its first renormalisation).
    double images[MaxStates][3];
    double next[3] = {v[0], v[1], v[2]};
    for (count = 0; count < MaxStates; ++count) {
      double image[3] = {next[0], next[1], next[2]};
      Normalise(image);
      for (int i = 0; i < count; ++i) {
        if (std::equal(image, image + 3, images[i])) return true;  // zero signs stay too
      }
      std::copy(next, next + 3, states[count]);
      std::copy(image, image + 3, images[count]);
      if (std::equal(image, image + 3, next)) {  // at rest: its image is itself again
        ++count;
        return true;
      }
      std::copy(image, image + 3, next);
    }
    return false;
  }
};

// The quantities of a candidate ear A, B, C with tip B. BA and AB stay live: every
// emptiness test that reaches an angle normalises them again in place. BC and AC are
// kept only to bound the triangle for the tree.
struct Ear {
  Plan a, b;
  double ba[3], ab[3], bc[3], ac[3];
  double maxLen, angB, angA;
  bool convex;
  bool anglesKnown;  // angB and angA are computed only once a test needs them
};

// The angle between two unit vectors, in degrees, in [0, 180].
double AngleOfUnitVectors(const double u[3], const double v[3]) {
  const double cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                           u[0] * v[1] - u[1] * v[0]};
  const double crossLength =
      std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
  const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  return std::atan2(crossLength, dot) * DegreesPerRadian;
}

Ear FormEar(Plan a, Plan b, Plan c) {
  Ear ear{};
  ear.a = a;
  ear.b = b;
  PlanVector(b, a, ear.ba);
  PlanVector(b, c, ear.bc);
  const double len1 = Normalise(ear.ba);
  const double len2 = Normalise(ear.bc);
  ear.maxLen = len2 > len1 ? len2 : len1;
  // angB = AngleBetweenDegrees(BA, BC) and angA = AngleBetweenDegrees(AC, AB) taken
  // apart: their normalisations now, their arc tangents when a test needs them. The
  // convexity test angB > 0, crossB > 0, angA > 0, crossA > 0 (strict on purpose:
  // collinear and counter-clockwise turns never qualify) needs no angle: a positive
  // turn of two unit vectors is their cross product's length, and with a positive
  // square it makes the angle positive. Only when the square is 0 is the angle taken.
  Normalise(ear.ba);
  Normalise(ear.bc);
  const double crossB = Turn(ear.ba, ear.bc);
  if (!(crossB > 0)) return ear;
  if (!(crossB * crossB > 0) && !(AngleOfUnitVectors(ear.ba, ear.bc) > 0)) return ear;
  PlanVector(a, c, ear.ac);
  PlanVector(a, b, ear.ab);
  Normalise(ear.ac);
  Normalise(ear.ab);
  const double crossA = Turn(ear.ac, ear.ab);
  if (!(crossA > 0)) return ear;
  ear.convex = crossA * crossA > 0 || AngleOfUnitVectors(ear.ac, ear.ab) > 0;
  return ear;
}

// Computes angB and angA from the vectors as FormEar left them, before any test.
void KnowAngles(Ear& ear) {
  if (ear.anglesKnown) return;
  ear.angB = AngleOfUnitVectors(ear.ba, ear.bc);
  ear.angA = AngleOfUnitVectors(ear.ac, ear.ab);
  ear.anglesKnown = true;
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

enum class StateVerdict { Never, Always, Sometimes };

// Whether q blocks the ear with BA and AB in each of the states they can be in; the
// ear itself is left as it is.
StateVerdict BlocksInEveryState(const Ear& ear, const NormalisationCycle& baStates,
                                const NormalisationCycle& abStates, Plan q) {
  int blocking = 0;
  for (int i = 0; i < baStates.count; ++i) {
    for (int j = 0; j < abStates.count; ++j) {
      Ear state = ear;
      std::copy(baStates.states[i], baStates.states[i] + 3, state.ba);
      std::copy(abStates.states[j], abStates.states[j] + 3, state.ab);
      blocking += BlocksEar(state, q) ? 1 : 0;
    }
  }
  if (blocking == 0) return StateVerdict::Never;
  return blocking == baStates.count * abStates.count ? StateVerdict::Always
                                                     : StateVerdict::Sometimes;
}

// An axis-aligned box of plan positions.
struct Box {
  double minX, minY, maxX, maxY;

  // The largest turn(u, p - origin) over the box's points p.
  double MaxTurn(const double u[3], Plan origin) const {
    return u[0] * ((u[0] >= 0 ? maxY : minY) - origin.y) -
           u[1] * ((u[1] <= 0 ? maxX : minX) - origin.x);
  }

  double SquaredDistanceTo(Plan p) const {
    const double dx = std::max(std::max(minX - p.x, p.x - maxX), 0.0);
    const double dy = std::max(std::max(minY - p.y, p.y - maxY), 0.0);
    return dx * dx + dy * dy;
  }
};

// The region where the emptiness tests can find a blocker, widened by `margin`: the
// pre-filter's circle around B, and the four half-planes of the angle and turn tests
// (Q counter-clockwise of BA and clockwise of BC seen from B, clockwise of AB and
// counter-clockwise of AC seen from A).
struct EarRegion {
  const Ear& ear;
  double reach;
  double margin;
  double minusBc[3];
  double minusAb[3];

  EarRegion(const Ear& e, double margin_)
      : ear(e), reach(e.maxLen + margin_), margin(margin_),
        minusBc{-e.bc[0], -e.bc[1], 0}, minusAb{-e.ab[0], -e.ab[1], 0} {}

  bool MayMeet(const Box& box) const {
    return box.SquaredDistanceTo(ear.b) <= reach * reach &&
           box.MaxTurn(ear.ba, ear.b) >= -margin && box.MaxTurn(minusBc, ear.b) >= -margin &&
           box.MaxTurn(minusAb, ear.a) >= -margin && box.MaxTurn(ear.ac, ear.a) >= -margin;
  }

  // MayMeet for the single point q.
  bool Holds(Plan q) const {
    const double bx = q.x - ear.b.x;
    const double by = q.y - ear.b.y;
    const double ax = q.x - ear.a.x;
    const double ay = q.y - ear.a.y;
    return bx * bx + by * by <= reach * reach && ear.ba[0] * by - ear.ba[1] * bx >= -margin &&
           minusBc[0] * by - minusBc[1] * bx >= -margin &&
           minusAb[0] * ay - minusAb[1] * ax >= -margin &&
           ear.ac[0] * ay - ear.ac[1] * ax >= -margin;
  }

  // Only the pre-filter's circle: for tests that must run in position order.
  bool MayReach(const Box& box) const { return box.SquaredDistanceTo(ear.b) <= reach * reach; }
};

// A k-d tree over plan positions with finite coordinates; positions with a
// non-finite coordinate are kept aside and handed to every search.
class PositionTree {
 public:
  void Build(const std::vector<Plan>& plan, const std::vector<int>& positions) {
    unbounded_.clear();
    order_.clear();
    order_.reserve(positions.size());
    nodes_.clear();
    for (const int k : positions) (IsFinite(plan[k]) ? order_ : unbounded_).push_back(k);
    indexedCount_ = positions.size();
    scale_ = 0;
    for (const int k : order_) {
      scale_ = std::max({scale_, std::fabs(plan[k].x), std::fabs(plan[k].y)});
    }
    if (order_.size() <= SmallOutline) return;  // searched straight through
    nodes_.resize(1);
    BuildNode(plan, 0, 0, static_cast<int>(order_.size()));
  }

  std::size_t IndexedCount() const { return indexedCount_; }
  // The largest coordinate magnitude indexed.
  double Scale() const { return scale_; }
  const std::vector<int>& Unbounded() const { return unbounded_; }

  // Hands every indexed position in a box that mayHold(box) accepts to visit(k), until
  // visit returns true; returns whether it did.
  template <typename BoxTest, typename Visit>
  bool Search(const BoxTest& mayHold, const Visit& visit) {
    if (nodes_.empty()) return std::any_of(order_.begin(), order_.end(), visit);
    stack_.clear();
    stack_.push_back(0);
    while (!stack_.empty()) {
      const Node& node = nodes_[static_cast<std::size_t>(stack_.back())];
      stack_.pop_back();
      if (!mayHold(node.box)) continue;
      if (node.left < 0) {
        for (int i = node.begin; i < node.end; ++i) {
          if (visit(order_[static_cast<std::size_t>(i)])) return true;
        }
      } else {
        stack_.push_back(node.left + 1);
        stack_.push_back(node.left);
      }
    }
    return false;
  }

 private:
  // A leaf when left < 0; otherwise its children are nodes left and left + 1.
  struct Node {
    Box box;
    int begin, end;
    int left;
  };

  // Fills node `slot` with order_[begin, end) and, past a leaf's size, reserves its
  // two children side by side and fills them.
  void BuildNode(const std::vector<Plan>& plan, int slot, int begin, int end) {
    const auto first = order_.begin() + begin;
    const auto last = order_.begin() + end;
    Box box{plan[*first].x, plan[*first].y, plan[*first].x, plan[*first].y};
    for (auto it = first; it != last; ++it) {
      box.minX = std::min(box.minX, plan[*it].x);
      box.maxX = std::max(box.maxX, plan[*it].x);
      box.minY = std::min(box.minY, plan[*it].y);
      box.maxY = std::max(box.maxY, plan[*it].y);
    }
    nodes_[static_cast<std::size_t>(slot)] = {box, begin, end, -1};
    if (end - begin <= LeafSize) return;
    // Split the wider side at its median.
    const bool alongX = box.maxX - box.minX >= box.maxY - box.minY;
    const int middle = begin + (end - begin) / 2;
    std::nth_element(first, order_.begin() + middle, last, [&](int p, int q) {
      return alongX ? plan[p].x < plan[q].x : plan[p].y < plan[q].y;
    });
    const int left = static_cast<int>(nodes_.size());
    nodes_.resize(nodes_.size() + 2);
    nodes_[static_cast<std::size_t>(slot)].left = left;
    BuildNode(plan, left, begin, middle);
    BuildNode(plan, left + 1, middle, end);
  }

  std::vector<int> order_;
  std::vector<Node> nodes_;
  std::vector<int> unbounded_;
  std::vector<int> stack_;
  std::size_t indexedCount_ = 0;
  double scale_ = 0;
};

// The cap pair of the ear at positions a, b, c with tip b: the bottom triangle
// (a, c, b), then the top triangle (a, b, c) on the top ids.
void AppendCapPair(const Outline& ids, int a, int b, int c, vtkCellArray* cells) {
  const vtkIdType bottom[3] = {ids[a], ids[c], ids[b]};
  const vtkIdType top[3] = {vtkIdType{ids[a]} + 1, vtkIdType{ids[b]} + 1, vtkIdType{ids[c]} + 1};
  cells->InsertNextCell(3, bottom);
  cells->InsertNextCell(3, top);
}

// What is known of a tip while its neighbours stay: nothing (it is visited), not an
// ear (reflex, collinear or worse), or an ear with a blocker that is still alive.
enum class Verdict : unsigned char { Unknown, Reflex, Blocked };

// What a pass knows of one position.
struct Corner {
  int prev = -1, next = -1;  // neighbours in the current polygon
  int blocker = -1;          // of a Blocked tip
  Verdict verdict = Verdict::Unknown;
  bool gone = false;     // clipped in an earlier pass
  bool clipped = false;  // clipped in this pass
};

// Clips the caps of one outline of four or more ids, pass after pass. Positions index
// the outline; the polygon of a pass is the circular list of positions still alive, in
// outline order, so the pass's own position order is the outline's.
class EarClipper {
 public:
  EarClipper(const Outline& outline, vtkPoints* points, vtkCellArray* cells)
      : ids_(outline), cells_(cells), count_(outline.size()), plan_(count_), corners_(count_),
        watchers_(count_) {
    active_.reserve(count_);
    clippedTips_.reserve(count_ / 2);  // at most every other tip in one pass
    changed_.reserve(count_);
    for (std::size_t k = 0; k < count_; ++k) {
      double position[3];
      points->GetPoint(outline[k], position);
      plan_[k] = {position[0], position[1]};
      corners_[k].prev = static_cast<int>((k + count_ - 1) % count_);
      corners_[k].next = static_cast<int>((k + 1) % count_);
      active_.push_back(static_cast<int>(k));
    }
    tree_.Build(plan_, active_);
  }

  void Run() {
    while (RunPass()) {
    }
  }

 private:
  // One pass: windows in the order (n-2, n-1, 0), (n-1, 0, 1), ..., so the last tip
  // comes first. Returns false when the triangulation is over.
  bool RunPass() {
    const int last = corners_[first_].prev;
    VisitWindow(last);
    for (const int tip : active_) {
      if (tip != last) VisitWindow(tip);
    }
    const std::size_t survivors = count_ - clippedTips_.size();
    if (clippedTips_.empty() || survivors < 3) return false;
    RemoveClippedTips();
    if (survivors == 3) {
      const int second = corners_[first_].next;
      AppendCapPair(ids_, first_, second, corners_[second].next, cells_);
      return false;
    }
    if (tree_.IndexedCount() > 2 * count_) tree_.Build(plan_, AlivePositions());
    return true;
  }

  void VisitWindow(int tip) {
    if (corners_[tip].verdict != Verdict::Unknown) return;  // settled while its window stays
    const int a = corners_[tip].prev;
    const int c = corners_[tip].next;
    // A neighbour went earlier in this pass.
    if (corners_[a].clipped || corners_[c].clipped) return;
    Ear ear = FormEar(plan_[a], plan_[tip], plan_[c]);
    if (!ear.convex) {
      corners_[tip].verdict = Verdict::Reflex;
      return;
    }
    if (!IsEarEmpty(ear, a, tip, c)) return;
    corners_[tip].clipped = true;
    clippedTips_.push_back(tip);
    AppendCapPair(ids_, a, tip, c, cells_);
  }

  // Every position of the pass other than a, b and c takes part, those clipped
  // earlier in this pass included.
  bool IsEarEmpty(Ear& ear, int a, int b, int c) {
    const auto isLeftOut = [&](int k) { return corners_[k].gone || k == a || k == b || k == c; };
    const bool bounded = IsFinite(ear.a) && IsFinite(ear.b) && IsFinite(plan_[c]) &&
                         std::isfinite(ear.maxLen);
    if (!bounded) return IsEarEmptyInOrder(ear, isLeftOut);
    // |AB| = |BA| <= maxLen, so A lies within maxLen of B and Q within 2 maxLen of A.
    const EarRegion region(ear, BoxMargin * (2 * ear.maxLen + tree_.Scale()));
    // Which of the states of BA and AB a test sees depends on the tests before it. A
    // position whose verdict is the same in every state decides alike in any order; one
    // outside the widened region blocks in none (a non-finite one is tested in full).
    // The states are followed once a position needs them.
    NormalisationCycle baStates;
    NormalisationCycle abStates;
    bool statesFollowed = false;
    int blocker = -1;
    bool dependsOnOrder = false;
    const auto decides = [&](int k) {
      const Plan q = plan_[k];
      if (isLeftOut(k) || (IsFinite(q) && !region.Holds(q))) return false;
      if (!statesFollowed) {
        statesFollowed = true;
        KnowAngles(ear);
        dependsOnOrder = !baStates.Follow(ear.ba) || !abStates.Follow(ear.ab);
        if (dependsOnOrder) return true;
      }
      const StateVerdict verdict = BlocksInEveryState(ear, baStates, abStates, q);
      if (verdict == StateVerdict::Never) return false;
      if (verdict == StateVerdict::Always) blocker = k;
      dependsOnOrder = verdict == StateVerdict::Sometimes;
      return true;
    };
    bool decided = false;
    for (const int k : tree_.Unbounded()) {
      if ((decided = decides(k))) break;
    }
    if (!decided) {
      tree_.Search([&](const Box& box) { return region.MayMeet(box); }, decides);
    }
    if (dependsOnOrder) return IsEarEmptyInOrder(ear, isLeftOut);
    if (blocker < 0) return true;
    corners_[b].verdict = Verdict::Blocked;
    corners_[b].blocker = blocker;
    watchers_[blocker].push_back(b);
    return false;
  }

  // The plain reading: positions within the pre-filter's reach in increasing order,
  // each test normalising BA and AB again, up to the first that blocks.
  template <typename LeftOut>
  bool IsEarEmptyInOrder(Ear& ear, const LeftOut& isLeftOut) {
    KnowAngles(ear);
    candidates_.clear();
    const EarRegion region(ear, BoxMargin * (ear.maxLen + tree_.Scale()));
    const bool bounded = std::isfinite(region.reach) && IsFinite(ear.b);
    tree_.Search([&](const Box& box) { return !bounded || region.MayReach(box); },
                 [&](int k) {
                   candidates_.push_back(k);
                   return false;
                 });
    candidates_.insert(candidates_.end(), tree_.Unbounded().begin(), tree_.Unbounded().end());
    candidates_.erase(std::remove_if(candidates_.begin(), candidates_.end(), isLeftOut),
                      candidates_.end());
    std::sort(candidates_.begin(), candidates_.end());
    for (const int k : candidates_) {
      if (BlocksEar(ear, plan_[k])) return false;
    }
    return true;
  }

  // Unlinks the tips clipped in this pass; their neighbours' windows change, and the
  // tips they blocked are visited again.
  void RemoveClippedTips() {
    changed_.clear();
    for (const int tip : clippedTips_) {
      const int a = corners_[tip].prev;
      const int c = corners_[tip].next;
      corners_[a].next = c;
      corners_[c].prev = a;
      corners_[tip].gone = true;
      corners_[tip].clipped = false;
      corners_[a].verdict = corners_[c].verdict = Verdict::Unknown;
      changed_.push_back(a);
      changed_.push_back(c);
      if (tip == first_) first_ = c;
    }
    for (const int tip : clippedTips_) ReleaseWatchers(tip);
    count_ -= clippedTips_.size();
    clippedTips_.clear();
    const auto isSettled = [&](int k) {
      return corners_[k].gone || corners_[k].verdict != Verdict::Unknown;
    };
    active_.erase(std::remove_if(active_.begin(), active_.end(), isSettled), active_.end());
    std::sort(changed_.begin(), changed_.end());
    const auto middle = active_.insert(active_.end(), changed_.begin(), changed_.end());
    std::inplace_merge(active_.begin(), middle, active_.end());
    active_.erase(std::unique(active_.begin(), active_.end()), active_.end());
  }

  // The tips that `gone` blocked, and still does as far as they know, are unsettled.
  void ReleaseWatchers(int gone) {
    for (const int tip : watchers_[gone]) {
      Corner& corner = corners_[tip];
      if (!corner.gone && corner.verdict == Verdict::Blocked && corner.blocker == gone) {
        corner.verdict = Verdict::Unknown;
        changed_.push_back(tip);
      }
    }
    std::vector<int>().swap(watchers_[gone]);
  }

  std::vector<int> AlivePositions() const {
    std::vector<int> alive;
    int k = first_;
    do {
      alive.push_back(k);
      k = corners_[k].next;
    } while (k != first_);
    return alive;
  }

  const Outline& ids_;
  vtkCellArray* cells_;
  std::size_t count_;  // positions alive in the current pass
  std::vector<Plan> plan_;
  std::vector<Corner> corners_;
  std::vector<std::vector<int>> watchers_;  // tips that a position was found to block
  std::vector<int> active_;  // alive tips not settled, ascending
  std::vector<int> clippedTips_;
  std::vector<int> changed_;  // tips whose window changed or whose blocker went
  std::vector<int> candidates_;
  int first_ = 0;
  PositionTree tree_;
};

}  // namespace

double AngleBetweenDegrees(double u[3], double v[3]) {
  Normalise(u);
  Normalise(v);
  return AngleOfUnitVectors(u, v);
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
