// Normalisation cycle: the states a unit vector can be in while it is normalised again
// and again in place, as the cap clipper's emptiness test does with an ear's sides.
// Rounding may leave such a vector swinging between a few neighbours instead of coming
// to rest; the cycle lists them. Changes nothing but itself.
#pragma once

namespace outline_extrude {

// The states an emptiness test may find v in before its own normalisation: v itself,
// then what normalising it again and again makes of it, as long as that normalisation
// gives a vector not given before.
struct NormalisationCycle {
  static constexpr int MaxStates = 4;
  double states[MaxStates][3];
  int count = 0;

  // Fills `states` from v; false when the vectors do not repeat within MaxStates
  // normalisations.
  bool Follow(const double v[3]);
};

}  // namespace outline_extrude
