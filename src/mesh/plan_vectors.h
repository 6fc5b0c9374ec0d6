// Plan vectors: the small pure helpers of the cap clipper on plan (x, y) positions and
// on 3-vectors lying in the plan (z is 0), with AngleBetweenDegrees: the bottom of the
// mesh room, used by the ear tests, the clipper and the checker, using nothing of ours.
// The small ones are inline, so that the clipper's inner loops keep them; the clipper's
// results depend on their exact arithmetic.
#pragma once

#include <cmath>

namespace outline_extrude {

// A plan position in double precision.
struct Plan {
  double x;
  double y;
};

inline bool IsFinite(Plan p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Returns the length of v, then divides v by it unless it is 0.
inline double Normalise(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length != 0) {
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
  }
  return length;
}

// The vector from `from` to `to` in the plan (z is 0).
inline void PlanVector(Plan from, Plan to, double v[3]) {
  v[0] = to.x - from.x;
  v[1] = to.y - from.y;
  v[2] = 0;
}

// z of u x v: positive when v lies counter-clockwise of u seen from +Z.
inline double Turn(const double u[3], const double v[3]) { return u[0] * v[1] - u[1] * v[0]; }

// The angle between two unit vectors, in degrees, in [0, 180].
inline double AngleOfUnitVectors(const double u[3], const double v[3]) {
  constexpr double DegreesPerRadian = 57.29577951308232;
  const double cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                           u[0] * v[1] - u[1] * v[0]};
  const double crossLength =
      std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
  const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  return std::atan2(crossLength, dot) * DegreesPerRadian;
}

// Normalises u and v in place and returns the angle between them in degrees, in
// [0, 180]. Meaningless for a zero vector.
double AngleBetweenDegrees(double u[3], double v[3]);

}  // namespace outline_extrude
