// Outline findings: what the converter's prism builder makes of each outline of a
// table (corners after the closing-row drop, orientation, caps from the real clipper),
// and the findings of whole outlines: too few corners, counter-clockwise, degenerate,
// incomplete caps, precision loss, inverted heights, a dropped closing row.
#pragma once

#include "check/check_result.h"
#include "check/line_findings.h"
#include "input/outline_types.h"

class vtkPoints;

namespace outline_extrude::check {

// Appends one OutlineCheck per outline and their findings to `result`. `lines` is the
// walk of the same table, `points` its mesh points (not null when there are outlines).
void CheckOutlines(const OutlineList& outlines, vtkPoints* points, const LineFindings& lines,
                   TableCheck& result);

}  // namespace outline_extrude::check
