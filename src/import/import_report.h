// Import report: what the importer did with one layer, in the checker's compiler form:
//   SOURCE:FEATURE: warning: MESSAGE [CODE]     (or "note:")
// as it happens, FEATURE being the feature's number in the layer counted from 1, then
//   SOURCE: N features read, M outlines written to TABLE, ...
// once the layer is done. SOURCE is the source as named, with "|layername=LAYER" when it
// has more than one layer. Other tools parse the finding lines: keep their form.
#pragma once

#include "import/feature_parts.h"
#include "import/feature_values.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace outline_extrude::import {

// At most this many findings of one code are printed for a layer; the others are
// counted in its summary only.
constexpr int FindingLimit = 10;

// The counts of one layer.
struct LayerCounts {
  std::int64_t featuresRead = 0;
  std::int64_t outlinesWritten = 0;
  std::int64_t ringsReversed = 0;
  std::int64_t holesBridged = 0;
  std::int64_t repaired = 0;
  std::int64_t incompleteCaps = 0;
  std::int64_t precisionLoss = 0;
  std::array<std::int64_t, SkipReasonCount> skipped{};
  std::array<std::int64_t, AttributeKindCount> defaulted{};
};

class LayerReport {
 public:
  // `subject` is printed as it is (escape it first); findings go to `out` at once.
  LayerReport(std::string subject, std::FILE* out) : subject_(std::move(subject)), out_(out) {}

  LayerCounts& Counts() { return counts_; }

  // A finding at feature `feature` (0: the layer as a whole, "SOURCE: warning: ...").
  void Warn(std::int64_t feature, const char* code, const std::string& message);
  void Note(std::int64_t feature, const char* code, const std::string& message);

  std::int64_t WarningCount() const { return warnings_; }

  // The summary line, ending in a newline; `table` empty when none was written.
  std::string Summary(const std::string& table) const;

 private:
  void Print(std::int64_t feature, const char* severity, const char* code,
             const std::string& message);

  std::string subject_;
  std::FILE* out_;
  LayerCounts counts_;
  std::int64_t warnings_ = 0;
  std::map<std::string, int> printed_;  // findings printed, by code
};

}  // namespace outline_extrude::import
