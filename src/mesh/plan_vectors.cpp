/*
 * Built on the header's inline helpers; both arguments are left overwritten.
 */
#include "mesh/plan_vectors.h"

namespace outline_extrude {

double AngleBetweenDegrees(double u[3], double v[3]) {
  Normalise(u);
  Normalise(v);
  return AngleOfUnitVectors(u, v);
}

}  // namespace outline_extrude
