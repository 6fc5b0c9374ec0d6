#include "mesh/plan_vectors.h"

double AngleBetweenDegrees(double u[3], double v[3]) {
  Normalise(u);
  Normalise(v);
  return AngleOfUnitVectors(u, v);
}
