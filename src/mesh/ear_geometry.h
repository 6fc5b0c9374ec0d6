// Ear geometry: the tests of one candidate ear A, B, C with tip B in the plan, as the
// cap clipper reads them: convexity, whether a position lies in the ear, the region of
// the plan where a position can block it, and the emptiness test over positions met in
// any order. Knows nothing of passes, outlines or ids; keeps nothing between ears.
#pragma once

#include "mesh/normalisation_cycle.h"
#include "mesh/plan_vectors.h"
#include "mesh/position_tree.h"

namespace outline_extrude {

// The quantities of a candidate ear A, B, C with tip B. BA and AB stay live: every
// emptiness test that reaches an angle normalises them again in place. BC and AC are
// kept only to bound the triangle for the tree.
struct Ear {
  Plan a, b;
  double ba[3], ab[3], bc[3], ac[3];
  double longerSideLength;  // of BA and BC, as first measured
  double angleAtBDegrees;   // between BA and BC
  double angleAtADegrees;   // between AC and AB
  bool convex;
  bool anglesKnown;  // the angles are computed only once a test needs them
};

// The ear at a, b, c with tip b; `convex` tells whether it turns strictly clockwise
// seen from +Z (collinear and counter-clockwise windows never qualify).
Ear FormEar(Plan a, Plan b, Plan c);

// Computes the ear's angles from the vectors as FormEar left them, before any test.
void KnowAngles(Ear& ear);

// True when q lies in the ear: side B-C and diagonal A-C included, side A-B excluded.
// Normalises BA and AB again, in place, once the distance pre-filter lets q through.
bool BlocksEar(Ear& ear, Plan q);

// The region where the emptiness tests can find a blocker, widened by `margin`: the
// pre-filter's circle around B, and the four half-planes of the angle and turn tests
// (Q counter-clockwise of BA and clockwise of BC seen from B, clockwise of AB and
// counter-clockwise of AC seen from A).
struct EarRegion {
  const Ear& ear;
  double reach;
  double margin;
  double minusBc[3];
  double minusAb[3];

  EarRegion(const Ear& formedEar, double widening)
      : ear(formedEar),
        reach(formedEar.longerSideLength + widening),
        margin(widening),
        minusBc{-formedEar.bc[0], -formedEar.bc[1], 0},
        minusAb{-formedEar.ab[0], -formedEar.ab[1], 0} {}

  bool MayMeet(const Box& box) const {
    return box.SquaredDistanceTo(ear.b) <= reach * reach && box.MaxTurn(ear.ba, ear.b) >= -margin &&
           box.MaxTurn(minusBc, ear.b) >= -margin && box.MaxTurn(minusAb, ear.a) >= -margin &&
           box.MaxTurn(ear.ac, ear.a) >= -margin;
  }

  // MayMeet for the single point q.
  bool Holds(Plan q) const {
    const double bx = q.x - ear.b.x;
    const double by = q.y - ear.b.y;
    const double ax = q.x - ear.a.x;
    const double ay = q.y - ear.a.y;
    return bx * bx + by * by <= reach * reach && ear.ba[0] * by - ear.ba[1] * bx >= -margin &&
           minusBc[0] * by - minusBc[1] * bx >= -margin &&
           minusAb[0] * ay - minusAb[1] * ax >= -margin &&
           ear.ac[0] * ay - ear.ac[1] * ax >= -margin;
  }

  // Only the pre-filter's circle: for tests that must run in position order.
  bool MayReach(const Box& box) const { return box.SquaredDistanceTo(ear.b) <= reach * reach; }
};

// The emptiness test of one ear, fed the positions in whatever order a search meets
// them. Which of the states of BA and AB a test sees depends on the tests before it;
// a position whose verdict is the same in every state decides alike in any order, and
// one outside the widened region blocks in none (a non-finite one is tested in full).
// The states are followed once a position needs them. Leaves the ear's BA and AB as
// they are.
class UnorderedEmptinessTest {
 public:
  // Both must outlive the test; `region` is the ear's.
  UnorderedEmptinessTest(Ear& ear, const EarRegion& region) : ear_(ear), region_(region) {}

  // Tests position k at q. True once the outcome is settled: k blocks the ear in every
  // state (Blocker()), or the outcome depends on the order of the tests
  // (DependsOnOrder()). False when k decides nothing; test the next position.
  bool Decides(int k, Plan q);

  // The position found to block the ear in every state; -1 when none was.
  int Blocker() const { return blocker_; }
  // True when the plain reading, in position order, must decide.
  bool DependsOnOrder() const { return dependsOnOrder_; }

 private:
  Ear& ear_;
  const EarRegion& region_;
  NormalisationCycle baStates_;
  NormalisationCycle abStates_;
  bool statesFollowed_ = false;
  int blocker_ = -1;
  bool dependsOnOrder_ = false;
};

}  // namespace outline_extrude
