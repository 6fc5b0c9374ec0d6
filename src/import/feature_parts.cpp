#include "import/feature_parts.h"

#include "import/plan_geometry.h"

#include <cpl_error.h>
#include <ogr_geometry.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace outline_extrude::import {

namespace {

// Parts with more edges than this are checked by GEOS directly: the own test tries
// every pair of edges.
constexpr std::size_t ClearTestEdgeLimit = 32;

struct Edge {
  Plan from;
  Plan to;
};

// Whether q lies inside the ring (crossing number); q on no edge.
bool Encloses(const PlanRing& ring, Plan q) {
  bool inside = false;
  for (std::size_t k = 0, previous = ring.size() - 1; k < ring.size(); previous = k++) {
    const Plan a = ring[previous];
    const Plan b = ring[k];
    if ((a.y > q.y) != (b.y > q.y) && q.x < a.x + (q.y - a.y) / (b.y - a.y) * (b.x - a.x)) {
      inside = !inside;
    }
  }
  return inside;
}

// Two edges of one ring, the second following the first, fold back onto each other.
bool FoldsBack(const Edge& first, const Edge& second) {
  const Plan shared = first.to;
  const double along = (first.from.x - shared.x) * (second.to.x - shared.x) +
                       (first.from.y - shared.y) * (second.to.y - shared.y);
  return TurnAt(shared, first.from, second.to) == 0 && along > 0;
}

// The ring in the given turning sense, started at its least corner (smallest x, then y), so
// that a polygon gives the same outline whatever sense and first corner a source kept.
void InSense(PlanRing& ring, bool clockwise, std::size_t& ringsReversed) {
  if ((TwiceSignedArea(ring) < 0) != clockwise) {
    std::reverse(ring.begin(), ring.end());
    ++ringsReversed;
  }
  const auto least = std::min_element(ring.begin(), ring.end(), [](Plan a, Plan b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  std::rotate(ring.begin(), least, ring.end());
}

// The polygons of a geometry and of every member of a collection, in order.
void CollectPolygons(const OGRGeometry& geometry, std::vector<const OGRPolygon*>& polygons) {
  const OGRwkbGeometryType type = wkbFlatten(geometry.getGeometryType());
  if (type == wkbPolygon || type == wkbTriangle) {
    polygons.push_back(geometry.toPolygon());
  } else if (type == wkbMultiPolygon || type == wkbGeometryCollection) {
    for (const OGRGeometry* member : *geometry.toGeometryCollection()) {
      CollectPolygons(*member, polygons);
    }
  }
}

// Why a geometry without polygons is skipped: by its first member for a collection.
SkipReason ReasonFor(const OGRGeometry& geometry) {
  switch (wkbFlatten(geometry.getGeometryType())) {
    case wkbPoint:
    case wkbMultiPoint: return SkipPoint;
    case wkbLineString:
    case wkbMultiLineString: return SkipLine;
    case wkbGeometryCollection: {
      const OGRGeometryCollection* collection = geometry.toGeometryCollection();
      return collection->getNumGeometries() > 0 ? ReasonFor(*collection->getGeometryRef(0))
                                                : SkipEmpty;
    }
    default: return SkipOtherType;
  }
}

std::unique_ptr<OGRLinearRing> OgrRing(const PlanRing& ring) {
  auto ogrRing = std::make_unique<OGRLinearRing>();
  ogrRing->setNumPoints(static_cast<int>(ring.size() + 1), FALSE);
  for (std::size_t k = 0; k <= ring.size(); ++k) {
    const Plan corner = ring[k % ring.size()];
    ogrRing->setPoint(static_cast<int>(k), corner.x, corner.y);
  }
  return ogrRing;
}

OGRPolygon OgrPolygon(const PolygonPart& part) {
  OGRPolygon polygon;
  polygon.addRingDirectly(OgrRing(part.exterior).release());
  for (const PlanRing& hole : part.holes) polygon.addRingDirectly(OgrRing(hole).release());
  return polygon;
}

// Corners in single precision, a corner that repeats the one before dropped (the
// closing repeat included).
PlanRing WithoutRepeats(const PlanRing& ring) {
  PlanRing kept;
  kept.reserve(ring.size());
  for (const Plan corner : ring) {
    const Plan stored{SinglePrecision(corner.x), SinglePrecision(corner.y)};
    if (kept.empty() || !SamePosition(kept.back(), stored)) kept.push_back(stored);
  }
  while (kept.size() > 1 && SamePosition(kept.front(), kept.back())) kept.pop_back();
  return kept;
}

// The part with its exterior clockwise and its holes counter-clockwise; holes of no
// area dropped. False when the exterior has none.
bool Oriented(PolygonPart& part, std::size_t& ringsReversed) {
  const auto hasNoArea = [](const PlanRing& ring) {
    return ring.size() < 3 || TwiceSignedArea(ring) == 0;
  };
  if (hasNoArea(part.exterior)) return false;
  InSense(part.exterior, true, ringsReversed);
  part.holes.erase(std::remove_if(part.holes.begin(), part.holes.end(), hasNoArea),
                   part.holes.end());
  for (PlanRing& hole : part.holes) InSense(hole, false, ringsReversed);
  return true;
}

// The parts of a repaired geometry, in the plan already.
std::vector<PolygonPart> PartsOf(const OGRGeometry& repaired) {
  std::vector<const OGRPolygon*> polygons;
  CollectPolygons(repaired, polygons);
  std::vector<PolygonPart> parts;
  for (const OGRPolygon* polygon : polygons) {
    PolygonPart part;
    for (const OGRLinearRing* ring : *polygon) {
      PlanRing plan;
      for (const OGRPoint& point : *ring) plan.push_back({point.getX(), point.getY()});
      (part.exterior.empty() ? part.exterior : part.holes.emplace_back()) = WithoutRepeats(plan);
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

}  // namespace

bool IsClearlyValid(const PolygonPart& part) {
  struct RingEdge {
    std::size_t ring, index, ringSize;
    Edge edge;
  };
  std::vector<RingEdge> edges;
  for (std::size_t ring = 0; ring <= part.holes.size(); ++ring) {
    const PlanRing& corners = ring == 0 ? part.exterior : part.holes[ring - 1];
    for (std::size_t k = 0; k < corners.size(); ++k) {
      edges.push_back({ring, k, corners.size(), {corners[k], corners[(k + 1) % corners.size()]}});
    }
    if (edges.size() > ClearTestEdgeLimit) return false;
  }
  for (std::size_t i = 0; i < edges.size(); ++i) {
    for (std::size_t j = i + 1; j < edges.size(); ++j) {
      const RingEdge& first = edges[i];
      const RingEdge& second = edges[j];
      const bool sameRing = first.ring == second.ring;
      // Neighbours in a ring share a corner and must not fold back onto each other.
      if (sameRing && second.index == first.index + 1) {
        if (FoldsBack(first.edge, second.edge)) return false;
      } else if (sameRing && first.index == 0 && second.index + 1 == second.ringSize) {
        if (FoldsBack(second.edge, first.edge)) return false;
      } else if (SegmentsMeet(first.edge.from, first.edge.to, second.edge.from, second.edge.to)) {
        return false;
      }
    }
  }
  for (std::size_t h = 0; h < part.holes.size(); ++h) {
    if (!Encloses(part.exterior, part.holes[h].front())) return false;
    for (std::size_t other = 0; other < part.holes.size(); ++other) {
      if (other != h && Encloses(part.holes[other], part.holes[h].front())) return false;
    }
  }
  return true;
}

FeatureParts FeaturePartReader::Read(const OGRGeometry* geometry) {
  FeatureParts result;
  unrepairable_ = false;
  outOfRange_ = false;
  if (!geometry || geometry->IsEmpty()) {
    result.skipped = SkipEmpty;
    return result;
  }
  std::unique_ptr<OGRGeometry> linear;
  if (geometry->hasCurveGeometry()) {
    linear.reset(geometry->getLinearGeometry());
    geometry = linear.get();
  }
  std::vector<const OGRPolygon*> polygons;
  CollectPolygons(*geometry, polygons);
  if (polygons.empty()) {
    result.skipped = ReasonFor(*geometry);
    return result;
  }
  for (const OGRPolygon* polygon : polygons) {
    if (!AddPolygon(*polygon, result)) {
      result.parts.clear();
      result.skipped = outOfRange_ ? SkipOutOfRange : SkipNotProjected;
      return result;
    }
  }
  if (result.parts.empty()) result.skipped = unrepairable_ ? SkipNotRepairable : SkipZeroArea;
  return result;
}

bool FeaturePartReader::AddPolygon(const OGRPolygon& polygon, FeatureParts& result) {
  PolygonPart part;
  for (const OGRLinearRing* ring : polygon) {
    std::optional<PlanRing> plan = PlanOf(*ring, result);
    if (!plan) return false;
    (part.exterior.empty() ? part.exterior : part.holes.emplace_back()) = std::move(*plan);
  }
  // No area: dropped. A zero sum of the shoelace may also be a bowtie: that is repaired.
  if (part.exterior.size() < 3) return true;
  // GEOS is asked only when the own test cannot tell; it says why in its warning.
  CPLErrorReset();
  if (IsClearlyValid(part) || OgrPolygon(part).IsValid()) {
    if (Oriented(part, result.ringsReversed)) result.parts.push_back(std::move(part));
    return true;
  }
  Repair(part, result);
  return true;
}

// Replaces an invalid part by the polygons GEOS makes of it; none when it makes none.
void FeaturePartReader::Repair(const PolygonPart& part, FeatureParts& result) {
  const std::string reason = CPLGetLastErrorMsg();
  const std::unique_ptr<OGRGeometry> repaired(OgrPolygon(part).MakeValid());
  std::size_t kept = 0;
  if (repaired) {
    for (PolygonPart& piece : PartsOf(*repaired)) {
      if (!Oriented(piece, result.ringsReversed)) continue;
      result.parts.push_back(std::move(piece));
      ++kept;
    }
  }
  // Corners all in line are no polygon to repair: the part has no area.
  if (kept == 0 && TwiceSignedArea(part.exterior) == 0) return;
  if (kept == 0) unrepairable_ = true;
  if (result.repairReason.empty()) result.repairReason = reason.empty() ? "invalid" : reason;
}

// One ring in the plan: projected, moved by the origin, in single precision, without
// repeats. None when a corner cannot be projected, or held in single precision.
std::optional<PlanRing> FeaturePartReader::PlanOf(const OGRLinearRing& ring, FeatureParts& result) {
  const int count = ring.getNumPoints();
  x_.resize(static_cast<std::size_t>(count));
  y_.resize(static_cast<std::size_t>(count));
  ring.getPoints(x_.data(), sizeof(double), y_.data(), sizeof(double));
  if (transformation_ && count > 0 && !transformation_->Transform(count, x_.data(), y_.data())) {
    return std::nullopt;
  }
  PlanRing plan(static_cast<std::size_t>(count));
  double largestSquaredShift = 0;
  for (std::size_t k = 0; k < plan.size(); ++k) {
    if (!std::isfinite(x_[k]) || !std::isfinite(y_[k])) return std::nullopt;
    plan[k] = {x_[k] - origin_.x, y_[k] - origin_.y};
    // Infinite rows: a corner that a float cannot hold is no corner of the table.
    if (!IsWithinSinglePrecision(plan[k].x) || !IsWithinSinglePrecision(plan[k].y)) {
      outOfRange_ = true;
      return std::nullopt;
    }
    const double shiftX = plan[k].x - SinglePrecision(plan[k].x);
    const double shiftY = plan[k].y - SinglePrecision(plan[k].y);
    largestSquaredShift = std::max(largestSquaredShift, shiftX * shiftX + shiftY * shiftY);
  }
  result.largestRounding = std::max(result.largestRounding, std::sqrt(largestSquaredShift));
  return WithoutRepeats(plan);
}

}  // namespace outline_extrude::import
