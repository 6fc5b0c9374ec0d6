/*
 * Counts afresh from the lists at each call, so the totals follow any change to them and an empty
 * list gives 0.
 */
#include "check/check_result.h"

#include <algorithm>

namespace outline_extrude::check {

std::size_t TableCheck::WarningCount() const {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(),
                    [](const Finding& f) { return f.severity == Severity::Warning; }));
}

// Folded caps do not count as complete.
std::size_t TableCheck::CompletelyCappedCount() const {
  return static_cast<std::size_t>(
      std::count_if(outlines.begin(), outlines.end(),
                    [](const OutlineCheck& o) { return o.caps == CapState::Complete; }));
}

}  // namespace outline_extrude::check
