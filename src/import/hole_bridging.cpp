#include "import/hole_bridging.h"

#include "import/plan_geometry.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <tuple>

namespace outline_extrude::import {

namespace {

// Other bridges tried for each hole, one hole at a time, after the first ones.
constexpr std::size_t OtherBridges = 3;
// Outline positions looked at first for each corner of a hole: the nearest.
constexpr std::size_t NearestPositions = 16;
// Bridges that can be walked ranked for one hole, at most.
constexpr std::size_t WalkableBridgesRanked = 64;
// First corners tried for each choice of bridges.
constexpr std::size_t FirstCornerChoices = 8;
// Corners the clipper is run on for one part, at most, over all choices: a large part
// with many holes tries fewer.
constexpr std::size_t CornerBudget = 400'000;

double SquaredDistance(Plan a, Plan b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  return dx * dx + dy * dy;
}

// The direction from `at` towards `towards` points strictly into the polygon, at a
// corner between `previous` and `next` of an outline that runs clockwise (the inside on
// its right). Along either edge is not inside.
bool PointsInside(Plan previous, Plan at, Plan next, Plan towards) {
  const double edgeTurn = TurnAt(at, previous, next);
  const bool rightOfNext = TurnAt(at, next, towards) < 0;
  const bool leftOfPrevious = TurnAt(at, previous, towards) > 0;
  // A convex corner's inside lies between its edges; a reflex one's everywhere else.
  return edgeTurn > 0 ? rightOfNext && leftOfPrevious : rightOfNext || leftOfPrevious;
}

// The edge u-v keeps the bridge m-p from being walked: it meets the bridge anywhere but
// at a shared end, or runs along it from there.
bool BlocksBridge(Plan m, Plan p, Plan u, Plan v) {
  const bool uAtEnd = SamePosition(u, m) || SamePosition(u, p);
  const bool vAtEnd = SamePosition(v, m) || SamePosition(v, p);
  if (uAtEnd && vAtEnd) return !SamePosition(u, v);
  if (!uAtEnd && !vAtEnd) return SegmentsMeet(m, p, u, v);
  const Plan end = uAtEnd ? u : v;
  const Plan other = uAtEnd ? v : u;
  const Plan far = SamePosition(end, m) ? p : m;
  const double along = (other.x - end.x) * (far.x - end.x) + (other.y - end.y) * (far.y - end.y);
  return TurnAt(m, p, other) == 0 && along > 0;
}

template <typename Ring>
std::size_t Next(const Ring& ring, std::size_t k) {
  return k + 1 == ring.size() ? 0 : k + 1;
}

template <typename Ring>
std::size_t Previous(const Ring& ring, std::size_t k) {
  return k == 0 ? ring.size() - 1 : k - 1;
}

// The outline as holes are joined to it one by one, and the holes still to join, which
// bridges must not cross.
class HoleJoiner {
 public:
  explicit HoleJoiner(const PolygonPart& part)
      : part_(part), outline_(part.exterior), joined_(part.holes.size(), false) {}

  const PlanRing& Joined() const { return outline_; }

  // The `choice`-th bridge (from 0) of hole `hole` that can be walked; none when it has
  // fewer. Bridges whose ears open cleanly come first, each kind shortest first; only the
  // nearest outline positions of each hole corner are looked at, unless none of them can
  // be walked to.
  std::optional<Bridge> FindBridge(std::size_t hole, std::size_t choice) const {
    std::vector<Bridge> clean;
    std::vector<Bridge> others;
    for (const std::size_t nearest : {NearestPositions, outline_.size()}) {
      for (const Bridge& bridge : BridgesByLength(hole, nearest)) {
        if (clean.size() > choice || clean.size() + others.size() >= WalkableBridgesRanked) break;
        if (CanWalk(bridge)) (OpensCleanly(bridge) ? clean : others).push_back(bridge);
      }
      if (!clean.empty() || !others.empty() || nearest >= outline_.size()) break;
    }
    if (choice < clean.size()) return clean[choice];
    choice -= clean.size();
    if (choice < others.size()) return others[choice];
    return std::nullopt;
  }

  // Splices the hole in behind the bridge's outline position: there, to the hole's
  // corner, once around the hole and back. A bridge of no length adds no corner.
  void Join(const Bridge& bridge) {
    const PlanRing& ring = part_.holes[bridge.hole];
    const Plan p = outline_[bridge.outlinePosition];
    const Plan m = ring[bridge.holeCorner];
    PlanRing loop;
    loop.reserve(ring.size() + 2);
    const bool touching = SamePosition(m, p);
    if (!touching) loop.push_back(m);
    for (std::size_t k = Next(ring, bridge.holeCorner); k != bridge.holeCorner; k = Next(ring, k)) {
      loop.push_back(ring[k]);
    }
    loop.push_back(m);
    if (!touching) loop.push_back(p);
    outline_.insert(outline_.begin() + static_cast<std::ptrdiff_t>(bridge.outlinePosition + 1),
                    loop.begin(), loop.end());
    joined_[bridge.hole] = true;
  }

 private:
  // Bridges from every corner of the hole to the `nearest` outline positions nearest it,
  // shortest first.
  std::vector<Bridge> BridgesByLength(std::size_t hole, std::size_t nearest) const {
    const PlanRing& ring = part_.holes[hole];
    std::vector<std::pair<double, Bridge>> ranked;
    std::vector<std::pair<double, std::size_t>> positions(outline_.size());
    for (std::size_t corner = 0; corner < ring.size(); ++corner) {
      for (std::size_t position = 0; position < outline_.size(); ++position) {
        positions[position] = {SquaredDistance(ring[corner], outline_[position]), position};
      }
      const auto end =
          positions.begin() + static_cast<std::ptrdiff_t>(std::min(nearest, positions.size()));
      std::nth_element(positions.begin(), end - 1, positions.end());
      for (auto it = positions.begin(); it != end; ++it) {
        ranked.push_back({it->first, Bridge{hole, corner, it->second}});
      }
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
      return a.first < b.first ||
             (a.first == b.first && std::tie(a.second.holeCorner, a.second.outlinePosition) <
                                        std::tie(b.second.holeCorner, b.second.outlinePosition));
    });
    std::vector<Bridge> bridges;
    bridges.reserve(ranked.size());
    for (const auto& entry : ranked) bridges.push_back(entry.second);
    return bridges;
  }

  bool CanWalk(const Bridge& bridge) const {
    const PlanRing& ring = part_.holes[bridge.hole];
    const Plan m = ring[bridge.holeCorner];
    const Plan holePrevious = ring[Previous(ring, bridge.holeCorner)];
    const Plan holeNext = ring[Next(ring, bridge.holeCorner)];
    const Plan p = outline_[bridge.outlinePosition];
    const Plan outlinePrevious = outline_[Previous(outline_, bridge.outlinePosition)];
    const Plan outlineNext = outline_[Next(outline_, bridge.outlinePosition)];
    if (SamePosition(m, p)) {
      // The hole touches the outline here: each lies in the other's inside.
      return PointsInside(outlinePrevious, p, outlineNext, holePrevious) &&
             PointsInside(outlinePrevious, p, outlineNext, holeNext) &&
             PointsInside(holePrevious, m, holeNext, outlinePrevious) &&
             PointsInside(holePrevious, m, holeNext, outlineNext);
    }
    if (!PointsInside(outlinePrevious, p, outlineNext, m) ||
        !PointsInside(holePrevious, m, holeNext, p)) {
      return false;
    }
    if (RingBlocks(outline_, m, p)) return false;
    for (std::size_t other = 0; other < part_.holes.size(); ++other) {
      if (!joined_[other] && RingBlocks(part_.holes[other], m, p)) return false;
    }
    return true;
  }

  // The two ears that the clipper can take first at a bridge P-M are convex and hold no
  // other position: (P, M, H) with H the hole's corner after M, and (M, P, Y) with Y the
  // outline's corner after P. The ears with tips P and M, whose third corner repeats,
  // cannot be clipped before.
  bool OpensCleanly(const Bridge& bridge) const {
    const PlanRing& ring = part_.holes[bridge.hole];
    const Plan m = ring[bridge.holeCorner];
    const Plan h = ring[Next(ring, bridge.holeCorner)];
    const Plan p = outline_[bridge.outlinePosition];
    const Plan y = outline_[Next(outline_, bridge.outlinePosition)];
    if (SamePosition(m, p)) {
      // No bridge: the hole's corner before M, and the outline's corner before P.
      const Plan x = outline_[Previous(outline_, bridge.outlinePosition)];
      const Plan k = ring[Previous(ring, bridge.holeCorner)];
      return (TurnAt(p, x, h) > 0 && IsEmpty(x, p, h)) || (TurnAt(m, k, y) > 0 && IsEmpty(k, m, y));
    }
    return TurnAt(m, p, h) > 0 && TurnAt(p, m, y) > 0 && IsEmpty(p, m, h) && IsEmpty(m, p, y);
  }

  // No position of the outline or of a hole lies in the triangle a, b, c (clockwise),
  // its edges included, but at its corners.
  bool IsEmpty(Plan a, Plan b, Plan c) const {
    const auto inside = [&](Plan q) {
      if (SamePosition(q, a) || SamePosition(q, b) || SamePosition(q, c)) return false;
      return TurnAt(a, b, q) <= 0 && TurnAt(b, c, q) <= 0 && TurnAt(c, a, q) <= 0;
    };
    if (std::any_of(outline_.begin(), outline_.end(), inside)) return false;
    for (const PlanRing& ring : part_.holes) {
      if (std::any_of(ring.begin(), ring.end(), inside)) return false;
    }
    return true;
  }

  static bool RingBlocks(const PlanRing& ring, Plan m, Plan p) {
    for (std::size_t k = 0; k < ring.size(); ++k) {
      if (BlocksBridge(m, p, ring[k], ring[Next(ring, k)])) return true;
    }
    return false;
  }

  const PolygonPart& part_;
  PlanRing outline_;
  std::vector<bool> joined_;
};

// Inserts `corner` into the first edge of `ring` that holds it strictly between its ends.
void InsertIfInsideAnEdge(PlanRing& ring, Plan corner) {
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const Plan from = ring[k];
    const Plan to = ring[Next(ring, k)];
    if (TurnAt(from, to, corner) == 0 && WithinSpan(from, to, corner) &&
        !SamePosition(from, corner) && !SamePosition(to, corner)) {
      ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(k + 1), corner);
      return;
    }
  }
}

// The orders the holes are joined in, tried one after another, each order once: by
// their westernmost corners first (so that a bridge westwards meets the exterior or a
// hole joined before), then from the east, the south and the north.
std::vector<std::vector<std::size_t>> JoiningOrders(const PolygonPart& part) {
  std::vector<std::vector<std::size_t>> orders;
  const auto addOrderBy = [&](double (*key)(Plan)) {
    std::vector<double> least;
    for (const PlanRing& ring : part.holes) {
      least.push_back(key(*std::min_element(ring.begin(), ring.end(),
                                            [&](Plan a, Plan b) { return key(a) < key(b); })));
    }
    std::vector<std::size_t> order(part.holes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return least[a] < least[b]; });
    if (std::find(orders.begin(), orders.end(), order) == orders.end()) orders.push_back(order);
  };
  addOrderBy([](Plan p) { return p.x; });
  addOrderBy([](Plan p) { return -p.x; });
  addOrderBy([](Plan p) { return p.y; });
  addOrderBy([](Plan p) { return -p.y; });
  return orders;
}

// The outline for one choice of bridges: choices[k] for the k-th hole joined. Holes
// that no bridge reaches are left out; `complete` tells whether each had its choice.
PlanRing JoinWithChoices(const PolygonPart& part, const std::vector<std::size_t>& order,
                         const std::vector<std::size_t>& choices, bool& complete) {
  HoleJoiner joiner(part);
  complete = true;
  for (std::size_t k = 0; k < order.size(); ++k) {
    std::optional<Bridge> bridge = joiner.FindBridge(order[k], choices[k]);
    if (!bridge) {
      complete = false;
      if (choices[k] == 0) continue;
      return {};
    }
    joiner.Join(*bridge);
  }
  return joiner.Joined();
}

// The outline started at position `first`.
PlanRing StartedAt(const PlanRing& outline, std::size_t first) {
  PlanRing started(outline.begin() + static_cast<std::ptrdiff_t>(first), outline.end());
  started.insert(started.end(), outline.begin(),
                 outline.begin() + static_cast<std::ptrdiff_t>(first));
  return started;
}

// Tries first corners spread over the outline, its own first corner first, while the
// budget lasts; true with the covered outline in `found`.
bool CoveredFromSomeCorner(const PlanRing& outline, std::size_t exteriorSize, CapCoverage& coverage,
                           std::size_t& cornerBudget, PlanRing& found) {
  const std::size_t tries = std::min(FirstCornerChoices, exteriorSize);
  for (std::size_t k = 0; k < tries && cornerBudget >= outline.size(); ++k) {
    cornerBudget -= outline.size();
    PlanRing started = StartedAt(outline, k * outline.size() / tries);
    if (coverage.CoversOutline(started)) {
      found = std::move(started);
      return true;
    }
  }
  return false;
}

// Inserts every hole corner that lies inside an edge of another ring into that edge,
// so that a hole touching the exterior, or another hole, there can be joined at that
// position without a bridge.
PolygonPart WithTouchesAsCorners(const PolygonPart& part) {
  PolygonPart split = part;
  std::vector<PlanRing*> rings{&split.exterior};
  for (PlanRing& hole : split.holes) rings.push_back(&hole);
  for (std::size_t holeRing = 1; holeRing < rings.size(); ++holeRing) {
    for (const Plan corner : *rings[holeRing]) {
      for (std::size_t other = 0; other < rings.size(); ++other) {
        if (other != holeRing) InsertIfInsideAnEdge(*rings[other], corner);
      }
    }
  }
  return split;
}

// The choices of bridges tried, in order: the first for every hole, then each hole in
// turn with its second, third, ... bridge.
std::vector<std::vector<std::size_t>> BridgeChoices(std::size_t holeCount) {
  std::vector<std::vector<std::size_t>> choices{std::vector<std::size_t>(holeCount, 0)};
  for (std::size_t alternative = 1; alternative <= OtherBridges; ++alternative) {
    for (std::size_t hole = 0; hole < holeCount; ++hole) {
      choices.emplace_back(holeCount, 0);
      choices.back()[hole] = alternative;
    }
  }
  return choices;
}

}  // namespace

PartOutline OutlineOfPart(const PolygonPart& givenPart, CapCoverage& coverage) {
  const PolygonPart part = givenPart.holes.empty() ? givenPart : WithTouchesAsCorners(givenPart);
  PartOutline result;
  std::size_t cornerBudget = CornerBudget;
  for (const std::vector<std::size_t>& order : JoiningOrders(part)) {
    for (const std::vector<std::size_t>& choices : BridgeChoices(part.holes.size())) {
      bool complete = false;
      PlanRing outline = JoinWithChoices(part, order, choices, complete);
      if (result.corners.empty()) result.corners = outline;  // the fallback: the first choice
      if (!complete) continue;
      if (CoveredFromSomeCorner(outline, part.exterior.size(), coverage, cornerBudget,
                                result.corners)) {
        result.capsCovered = true;
        if (coverage.ClosingRowNeeded()) result.corners.push_back(result.corners.front());
        return result;
      }
      if (cornerBudget < outline.size()) return result;
    }
  }
  return result;
}

PlanRing JoinedOutline(const PolygonPart& part, const std::vector<Bridge>& bridges) {
  HoleJoiner joiner(part);
  for (const Bridge& bridge : bridges) joiner.Join(bridge);
  return joiner.Joined();
}

}  // namespace outline_extrude::import
