// Plan geometry: the small exact-as-doubles-allow predicates of the importer on plan
// positions and numbers: within single precision's range, same position, turn, a point
// within a segment's span, segments that meet.
// Header only; keeps nothing.
#pragma once

#include "mesh/plan_vectors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace outline_extrude::import {

// True when `value` is finite and no farther from 0 than the largest float, so that
// the converter's single precision holds it.
inline bool IsWithinSinglePrecision(double value) {
  return std::fabs(value) <= std::numeric_limits<float>::max();
}

inline bool SamePosition(Plan a, Plan b) { return a.x == b.x && a.y == b.y; }

// z of (b - a) x (c - a): positive when c lies counter-clockwise of b seen from a.
inline double TurnAt(Plan a, Plan b, Plan c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// c, in line with a and b, lies on the closed segment a-b.
inline bool WithinSpan(Plan a, Plan b, Plan c) {
  return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
         c.y <= std::max(a.y, b.y);
}

// The closed segments a-b and c-d share a point.
inline bool SegmentsMeet(Plan a, Plan b, Plan c, Plan d) {
  const double abc = TurnAt(a, b, c);
  const double abd = TurnAt(a, b, d);
  const double cda = TurnAt(c, d, a);
  const double cdb = TurnAt(c, d, b);
  if (((abc > 0 && abd < 0) || (abc < 0 && abd > 0)) &&
      ((cda > 0 && cdb < 0) || (cda < 0 && cdb > 0))) {
    return true;
  }
  return (abc == 0 && WithinSpan(a, b, c)) || (abd == 0 && WithinSpan(a, b, d)) ||
         (cda == 0 && WithinSpan(c, d, a)) || (cdb == 0 && WithinSpan(c, d, b));
}

}  // namespace outline_extrude::import
