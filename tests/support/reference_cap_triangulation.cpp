#include "support/reference_cap_triangulation.h"

#include "mesh/cap_triangulation.h"
#include "mesh/plan_vectors.h"  // Normalise, Turn: the same arithmetic as the clipper's

#include <vtkCellArray.h>
#include <vtkPoints.h>

#include <vector>

namespace outline_extrude {

namespace {

// XY = Y - X in the plan.
void Difference(const double from[3], const double to[3], double out[3]) {
  out[0] = to[0] - from[0];
  out[1] = to[1] - from[1];
  out[2] = 0;
}

// P(k): the bottom point's x and y, z replaced by 0.
void PlanPosition(vtkPoints* points, std::int32_t id, double out[3]) {
  points->GetPoint(id, out);
  out[2] = 0;
}

bool PassesEntryChecks(const Outline& outline, vtkPoints* points, vtkCellArray* cells) {
  if (outline.size() < 3) return false;
  if (points == nullptr || points->GetNumberOfPoints() < 3) return false;
  if (cells == nullptr) return false;
  for (const std::int32_t id : outline) {
    if (id < 0 || id >= points->GetNumberOfPoints()) return false;
  }
  return true;
}

// Bottom (ids[a], ids[c], ids[b]), then top (ids[a] + 1, ids[b] + 1, ids[c] + 1).
void AppendPair(const Outline& ids, std::size_t a, std::size_t b, std::size_t c,
                vtkCellArray* cells) {
  const vtkIdType bottom[3] = {ids[a], ids[c], ids[b]};
  const vtkIdType top[3] = {vtkIdType{ids[a]} + 1, vtkIdType{ids[b]} + 1, vtkIdType{ids[c]} + 1};
  cells->InsertNextCell(3, bottom);
  cells->InsertNextCell(3, top);
}

}  // namespace

bool ReferenceTriangulateCaps(const Outline& outline, vtkPoints* points, vtkCellArray* cells) {
  // Step 1: entry checks.
  if (!PassesEntryChecks(outline, points, cells)) return false;

  Outline ids = outline;
  // One loop turn per pass; the survivors of a pass are the next pass's list.
  for (;;) {
    const std::size_t n = ids.size();
    // Step 2: three ids are capped as they stand, with no geometric test.
    if (n == 3) {
      AppendPair(ids, 0, 1, 2, cells);
      return true;
    }

    // Step 4: fresh flags, windows (n-2, n-1, 0), (n-1, 0, 1), ..., (n-3, n-2, n-1).
    std::vector<bool> removed(n, false);
    std::size_t clipped = 0;
    for (std::size_t c = 0; c < n; ++c) {
      const std::size_t b = (c + n - 1) % n;
      const std::size_t a = (c + n - 2) % n;

      // Step 5.
      if (removed[a] || removed[b] || removed[c]) continue;

      // Step 6: the window quantities, in their order.
      double pointA[3], pointB[3], pointC[3];
      PlanPosition(points, ids[a], pointA);
      PlanPosition(points, ids[b], pointB);
      PlanPosition(points, ids[c], pointC);
      double ba[3], bc[3], ac[3], ab[3];
      Difference(pointB, pointA, ba);
      Difference(pointB, pointC, bc);
      const double len1 = Normalise(ba);
      const double len2 = Normalise(bc);
      const double maxLen = len2 > len1 ? len2 : len1;
      const double angB = AngleBetweenDegrees(ba, bc);
      Difference(pointA, pointC, ac);
      Difference(pointA, pointB, ab);
      const double angA = AngleBetweenDegrees(ac, ab);
      const double crossB = Turn(ba, bc);
      const double crossA = Turn(ac, ab);
      if (!(angB > 0 && crossB > 0 && angA > 0 && crossA > 0)) continue;

      // Step 7: every other position of this pass's list, flagged ones included.
      bool blocked = false;
      for (std::size_t k = 0; k < n && !blocked; ++k) {
        if (k == a || k == b || k == c) continue;
        double pointQ[3];
        PlanPosition(points, ids[k], pointQ);
        double bq[3];
        Difference(pointB, pointQ, bq);
        const double lenQB = Normalise(bq);
        if (!(lenQB <= maxLen)) continue;
        const double angQB = AngleBetweenDegrees(ba, bq);
        const double crossQB = Turn(ba, bq);
        if (!(angQB >= 0 && angQB <= angB && crossQB > 0)) continue;
        double aq[3];
        Difference(pointA, pointQ, aq);
        const double angQA = AngleBetweenDegrees(aq, ab);
        const double crossQA = Turn(aq, ab);
        blocked = angQA >= 0 && angQA <= angA && crossQA > 0;
      }
      if (blocked) continue;

      // Step 8: clip.
      removed[b] = true;
      ++clipped;
      AppendPair(ids, a, b, c, cells);
    }

    // Step 9.
    if (clipped == 0 || n - clipped < 3) return true;
    Outline survivors;
    for (std::size_t k = 0; k < n; ++k) {
      if (!removed[k]) survivors.push_back(ids[k]);
    }
    ids = survivors;
  }
}

}  // namespace outline_extrude
