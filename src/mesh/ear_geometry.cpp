#include "mesh/ear_geometry.h"

#include <algorithm>

namespace outline_extrude {

namespace {

enum class StateVerdict { Never, Always, Sometimes };

// Whether q blocks the ear with BA and AB in each of the states they can be in; the
// ear itself is left as it is.
StateVerdict BlocksInEveryState(const Ear& ear, const NormalisationCycle& baStates,
                                const NormalisationCycle& abStates, Plan q) {
  int blocking = 0;
  for (int i = 0; i < baStates.count; ++i) {
    for (int j = 0; j < abStates.count; ++j) {
      Ear state = ear;
      std::copy(baStates.states[i], baStates.states[i] + 3, state.ba);
      std::copy(abStates.states[j], abStates.states[j] + 3, state.ab);
      blocking += BlocksEar(state, q) ? 1 : 0;
    }
  }
  if (blocking == 0) return StateVerdict::Never;
  return blocking == baStates.count * abStates.count ? StateVerdict::Always
                                                     : StateVerdict::Sometimes;
}

}  // namespace

Ear FormEar(Plan a, Plan b, Plan c) {
  Ear ear{};
  ear.a = a;
  ear.b = b;
  PlanVector(b, a, ear.ba);
  PlanVector(b, c, ear.bc);
  const double lengthBA = Normalise(ear.ba);
  const double lengthBC = Normalise(ear.bc);
  ear.longerSideLength = lengthBC > lengthBA ? lengthBC : lengthBA;
  // The angle at B = AngleBetweenDegrees(BA, BC) and the angle at A =
  // AngleBetweenDegrees(AC, AB) taken apart: their normalisations now, their arc
  // tangents when a test needs them. The convexity test angle B > 0, cross B > 0,
  // angle A > 0, cross A > 0 (strict on purpose: collinear and counter-clockwise turns
  // never qualify) needs no angle: a positive turn of two unit vectors is their cross
  // product's length, and with a positive square it makes the angle positive. Only
  // when the square is 0 is the angle taken.
  Normalise(ear.ba);
  Normalise(ear.bc);
  const double crossB = Turn(ear.ba, ear.bc);
  if (!(crossB > 0)) return ear;
  if (!(crossB * crossB > 0) && !(AngleOfUnitVectors(ear.ba, ear.bc) > 0)) return ear;
  PlanVector(a, c, ear.ac);
  PlanVector(a, b, ear.ab);
  Normalise(ear.ac);
  Normalise(ear.ab);
  const double crossA = Turn(ear.ac, ear.ab);
  if (!(crossA > 0)) return ear;
  ear.convex = crossA * crossA > 0 || AngleOfUnitVectors(ear.ac, ear.ab) > 0;
  return ear;
}

void KnowAngles(Ear& ear) {
  if (ear.anglesKnown) return;
  ear.angleAtBDegrees = AngleOfUnitVectors(ear.ba, ear.bc);
  ear.angleAtADegrees = AngleOfUnitVectors(ear.ac, ear.ab);
  ear.anglesKnown = true;
}

// The tests run in their fixed order, each group's angle only once the earlier hold.
bool BlocksEar(Ear& ear, Plan q) {
  double bq[3];
  PlanVector(ear.b, q, bq);
  const double lenQB = Normalise(bq);
  if (!(lenQB <= ear.longerSideLength)) return false;  // distance pre-filter
  const double angQB = AngleBetweenDegrees(ear.ba, bq);
  if (!(angQB >= 0 && angQB <= ear.angleAtBDegrees && Turn(ear.ba, bq) > 0)) return false;
  double aq[3];
  PlanVector(ear.a, q, aq);
  const double angQA = AngleBetweenDegrees(aq, ear.ab);
  return angQA >= 0 && angQA <= ear.angleAtADegrees && Turn(aq, ear.ab) > 0;
}

bool UnorderedEmptinessTest::Decides(int k, Plan q) {
  if (IsFinite(q) && !region_.Holds(q)) return false;
  if (!statesFollowed_) {
    statesFollowed_ = true;
    KnowAngles(ear_);
    dependsOnOrder_ = !baStates_.Follow(ear_.ba) || !abStates_.Follow(ear_.ab);
    if (dependsOnOrder_) return true;
  }
  const StateVerdict verdict = BlocksInEveryState(ear_, baStates_, abStates_, q);
  if (verdict == StateVerdict::Never) return false;
  if (verdict == StateVerdict::Always) blocker_ = k;
  dependsOnOrder_ = verdict == StateVerdict::Sometimes;
  return true;
}

}  // namespace outline_extrude
