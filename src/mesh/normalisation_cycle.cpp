#include "mesh/normalisation_cycle.h"

#include "mesh/plan_vectors.h"

#include <algorithm>

namespace outline_extrude {

bool NormalisationCycle::Follow(const double v[3]) {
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

}  // namespace outline_extrude
