// Feature parts: the polygon parts of one feature's geometry in the table's plan. Takes
// the polygons of a polygon, a multipolygon, a curved or a mixed geometry, projects
// them into the map frame, subtracts the origin and rounds to single precision as the
// converter stores coordinates; drops repeated corners; repairs an invalid polygon with
// GEOS (MakeValid) and orients every ring (exterior clockwise seen from +Z, holes
// counter-clockwise). Says why a feature gives no part. Never bridges a hole; keeps no
// feature, only its scratch buffers, from one call to the next.
#pragma once

#include "import/hole_bridging.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class OGRCoordinateTransformation;
class OGRGeometry;
class OGRLinearRing;
class OGRPolygon;

namespace outline_extrude::import {

// Why a feature gives no outline.
enum SkipReason : int {
  SkipEmpty,
  SkipPoint,
  SkipLine,
  SkipOtherType,
  SkipNotProjected,
  SkipNotRepairable,
  SkipZeroArea,
  SkipOutOfRange,
  SkipReasonCount
};

// Each reason's name in the reports: "2 points", "1 zero area".
constexpr std::array<const char*, SkipReasonCount> SkipReasonNames = {
    "empty",         "point",          "line",      "other type",
    "not projected", "not repairable", "zero area", "out of range"};

// Single precision may move a corner this far (metres) before a feature is reported.
constexpr double PrecisionLimit = 0.01;

// The parts of one feature and what it took to make them.
struct FeatureParts {
  std::vector<PolygonPart> parts;  // oriented; empty when skipped
  std::optional<SkipReason> skipped;
  std::string repairReason;       // GEOS's reason when a part was repaired (or dropped)
  std::size_t ringsReversed = 0;  // exteriors that ran counter-clockwise, holes clockwise
  double largestRounding = 0;     // the farthest single precision moved a corner
};

class FeaturePartReader {
 public:
  // `transformation` (null: coordinates as they stand) must outlive the reader.
  FeaturePartReader(OGRCoordinateTransformation* transformation, Plan origin)
      : transformation_(transformation), origin_(origin) {}

  // The parts of `geometry` (null for a feature without one).
  FeatureParts Read(const OGRGeometry* geometry);

 private:
  // Adds the parts of one polygon; false when a corner cannot be projected or held.
  bool AddPolygon(const OGRPolygon& polygon, FeatureParts& result);
  void Repair(const PolygonPart& part, FeatureParts& result);
  std::optional<PlanRing> PlanOf(const OGRLinearRing& ring, FeatureParts& result);

  OGRCoordinateTransformation* transformation_;
  Plan origin_;
  bool unrepairable_ = false;  // a part of the feature being read had no repair
  bool outOfRange_ = false;    // a corner of it lies beyond a float's range
  std::vector<double> x_, y_;  // one ring's coordinates while it is projected
};

// True when the part is certainly a valid polygon: no two edges meet but neighbours at
// their shared corner, every hole inside the exterior and outside the other holes.
// False also when it is too large to tell cheaply (the caller asks GEOS then).
bool IsClearlyValid(const PolygonPart& part);

}  // namespace outline_extrude::import
