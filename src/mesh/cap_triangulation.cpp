#include "mesh/cap_triangulation.h"

#include "mesh/ear_geometry.h"
#include "mesh/outline_checks.h"
#include "mesh/plan_vectors.h"
#include "mesh/position_tree.h"

#include <vtkCellArray.h>
#include <vtkPoints.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace outline_extrude {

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

// Relative margin of the tree's box tests: the angle and turn tests of an emptiness
// test err by a few units of 1e-16 of the lengths and coordinates involved.
constexpr double BoxMargin = 1e-11;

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
      : ids_(outline),
        cells_(cells),
        count_(outline.size()),
        plan_(count_),
        corners_(count_),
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
                         std::isfinite(ear.longerSideLength);
    if (!bounded) return IsEarEmptyInOrder(ear, isLeftOut);
    // |AB| = |BA| <= the longer side, so A lies within it of B and Q within twice it of A.
    const EarRegion region(ear, BoxMargin * (2 * ear.longerSideLength + tree_.Scale()));
    UnorderedEmptinessTest test(ear, region);
    const auto decides = [&](int k) { return !isLeftOut(k) && test.Decides(k, plan_[k]); };
    const auto& unbounded = tree_.Unbounded();
    if (std::none_of(unbounded.begin(), unbounded.end(), decides)) {
      tree_.Search([&](const Box& box) { return region.MayMeet(box); }, decides);
    }
    if (test.DependsOnOrder()) return IsEarEmptyInOrder(ear, isLeftOut);
    if (test.Blocker() < 0) return true;
    corners_[b].verdict = Verdict::Blocked;
    corners_[b].blocker = test.Blocker();
    watchers_[test.Blocker()].push_back(b);
    return false;
  }

  // The plain reading: positions within the pre-filter's reach in increasing order,
  // each test normalising BA and AB again, up to the first that blocks.
  template <typename LeftOut>
  bool IsEarEmptyInOrder(Ear& ear, const LeftOut& isLeftOut) {
    KnowAngles(ear);
    candidates_.clear();
    const EarRegion region(ear, BoxMargin * (ear.longerSideLength + tree_.Scale()));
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
  std::vector<int> active_;                 // alive tips not settled, ascending
  std::vector<int> clippedTips_;
  std::vector<int> changed_;  // tips whose window changed or whose blocker went
  std::vector<int> candidates_;
  int first_ = 0;
  PositionTree tree_;
};

}  // namespace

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

}  // namespace outline_extrude
