// Hole bridging: makes the one outline that the table format can hold of a polygon part
// with holes. Each hole is joined to the exterior (or to a hole joined before it) by a
// bridge, a segment walked there and back, so that the converter's caps cover the part
// and leave every hole open. The bridges, and the corner the outline starts at, are
// chosen so that the converter's own cap clipper covers the outline completely (see
// cap_coverage.h): a bridge repeats two positions, and the clipper counts a repeated
// position on an ear's far side as blocking it. Works on plan positions only; keeps
// nothing between parts and never changes the part.
#pragma once

#include "import/cap_coverage.h"

#include <cstddef>
#include <vector>

namespace outline_extrude::import {

// One polygon part in the table's plan, every corner a value a float holds, no ring
// with a closing repeat.
struct PolygonPart {
  PlanRing exterior;            // clockwise seen from +Z
  std::vector<PlanRing> holes;  // each counter-clockwise seen from +Z
};

// The outline of a part and whether the converter's caps cover it.
struct PartOutline {
  PlanRing corners;  // the first again at the end when the caps need a closing row
  bool capsCovered = false;
};

// The outline of `part`: its exterior with every hole joined by a bridge, started at the
// exterior's first corner unless another first corner is needed. Tries, until the caps
// cover it: four orders of joining the holes, for each the first bridge of every hole
// and then other bridges of one hole at a time, for each a few first corners. When no
// choice tried gives covering caps, the first choice is handed back with capsCovered
// false; a hole that no bridge reaches is left out then (an invalid part: a hole outside
// its exterior, or crossing it).
PartOutline OutlineOfPart(const PolygonPart& part, CapCoverage& coverage);

// A bridge from corner `holeCorner` of hole `hole` to position `outlinePosition` of the
// outline as it stands when that hole is joined; for the tests.
struct Bridge {
  std::size_t hole;
  std::size_t holeCorner;
  std::size_t outlinePosition;
};

// The outline of `part` with the holes joined in the order and by the bridges given,
// none checked: what OutlineOfPart builds for one choice.
PlanRing JoinedOutline(const PolygonPart& part, const std::vector<Bridge>& bridges);

}  // namespace outline_extrude::import
