/*
 * Reads a layer feature by feature and writes each usable polygon part as an outline row set.
 * ImportLayer drives the loop and makes a FeatureImport for each feature, which reads the values,
 * then the parts, and ends early when the geometry gives no outline. Counters and the table's
 * feature number live outside and are changed through the references in LayerImport, so they carry
 * on from one feature to the next.
 */
#include "import/layer_import.h"

#include "import/feature_parts.h"
#include "import/hole_bridging.h"
#include "names/printable_text.h"

#include <cpl_error.h>
#include <ogrsf_frmts.h>

#include <cassert>
#include <charconv>

namespace outline_extrude::import {

namespace {

// Rounds to millimetres: 1.23456 gives "1.235". The value must stay near a float's range, since
// the buffer does not hold every double in fixed notation.
std::string Metres(double value) {
  // Huge numbers in a warning: room for a float's 39 digits and the millimetres.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  assert(result.ec == std::errc());
  return std::string(text, result.ptr);
}

// Why a feature gave no outline, for its finding.
std::string SkipMessage(SkipReason reason, const OGRGeometry* geometry, const std::string& detail) {
  // `geometry` is dereferenced for SkipOtherType alone, so it may be null for the other reasons;
  // `detail` is used for SkipNotRepairable alone.
  switch (reason) {
    case SkipEmpty: return "the feature has no geometry, or an empty one: skipped";
    case SkipPoint: return "a point is no polygon: skipped";
    case SkipLine: return "a line is no polygon: skipped";
    case SkipOtherType:
      return std::string("a ") + OGRGeometryTypeToName(geometry->getGeometryType()) +
             " is no polygon: skipped";
    case SkipNotProjected: return "a corner cannot be projected: skipped";
    case SkipNotRepairable:
      return "invalid polygon (" + PrintableText(detail) + ") that GEOS cannot repair: skipped";
    case SkipZeroArea: return "polygon of zero area (after single precision): skipped";
    case SkipOutOfRange:
      return "a corner lies beyond single precision's range from the origin: skipped";
    default: return "skipped";
  }
}

// Indexed by SkipReason, so the order must follow that enum. The entries that share "not-polygon"
// also share one allowance of printed findings in LayerReport.
constexpr const char* SkipCodes[SkipReasonCount] = {
    "empty-geometry", "not-polygon",    "not-polygon", "not-polygon",
    "not-projected",  "not-repairable", "zero-area",   "out-of-range"};

class FeatureImport {
 public:
  FeatureImport(const LayerImport& import, std::int64_t featureNumber)
      : import_(import), number_(featureNumber), counts_(import.report.Counts()) {}

  // `readError` is what GDAL said while reading the feature, if anything.
  void Run(const OGRFeature& feature, FeaturePartReader& parts, const std::string& readError) {
    ++counts_.featuresRead;
    // Raised before the geometry is looked at, so a skipped feature uses up a number too. The
    // counter is not reset here: after 5 features from an earlier layer of the same table, the
    // next one is 6.
    const auto tableFeature = ++import_.tableFeatureCount;
    defaulted_.clear();
    const RowValues values = import_.values.Read(feature, tableFeature, defaulted_);
    // Comes before the skip test, so defaulted attributes are counted even for a feature that
    // gives no outline.
    ReportDefaults();
    const OGRGeometry* geometry = feature.GetGeometryRef();
    FeatureParts read = parts.Read(geometry);
    counts_.ringsReversed += static_cast<std::int64_t>(read.ringsReversed);
    // Must precede the repair test: a polygon that cannot be repaired also carries a repairReason,
    // and would otherwise be counted as repaired.
    if (read.skipped) {
      ++counts_.skipped[*read.skipped];
      std::string message = SkipMessage(*read.skipped, geometry, read.repairReason);
      if (!readError.empty()) message += " (GDAL: " + PrintableText(readError) + ")";
      import_.report.Warn(number_, SkipCodes[*read.skipped], message);
      return;
    }
    if (!read.repairReason.empty()) {
      ++counts_.repaired;
      import_.report.Warn(number_, "repaired",
                          "invalid polygon (" + PrintableText(read.repairReason) +
                              ") repaired by GEOS into " + std::to_string(read.parts.size()) +
                              (read.parts.size() == 1 ? " part" : " parts"));
    }
    // A warning only; the parts are still written below.
    if (read.largestRounding > PrecisionLimit) {
      ++counts_.precisionLoss;
      import_.report.Warn(number_, "precision-loss",
                          "single precision moves a corner by " + Metres(read.largestRounding) +
                              " m: import a smaller area per table, or give an --origin nearer");
    }
    // Every part gets the same values, so the pieces of a multipolygon keep the heights, colours
    // and group of their feature.
    for (const PolygonPart& part : read.parts) WritePart(part, values);
  }

 private:
  void ReportDefaults() {
    for (const DefaultedAttribute& attribute : defaulted_) {
      ++counts_.defaulted[attribute.kind];
      // Counted above but not noted: there is no text to quote.
      if (attribute.text.empty()) continue;
      // The height note: the quotes hold the value only, the reason follows them.
      const std::string why = attribute.why.empty() ? "" : " (" + attribute.why + ")";
      import_.report.Note(number_, "unreadable-attribute",
                          std::string(AttributeNames[attribute.kind]) + " \"" +
                              PrintableText(attribute.text, "\"") + "\" cannot be used" + why +
                              ": the default is taken");
    }
  }

  void WritePart(const PolygonPart& part, const RowValues& values) {
    const PartOutline outline = OutlineOfPart(part, import_.coverage);
    counts_.holesBridged += static_cast<std::int64_t>(part.holes.size());
    // Joins the holes into a single ring of corners. Incomplete caps do not hold the outline back;
    // it is warned about and written all the same.
    if (!outline.capsCovered) {
      ++counts_.incompleteCaps;
      import_.report.Warn(number_, "incomplete-caps",
                          "the converter's caps of an outline of " +
                              std::to_string(outline.corners.size()) +
                              " corners stay incomplete: written as it is");
    }
    import_.table.WriteOutline(outline.corners, values);
    ++counts_.outlinesWritten;
  }

  const LayerImport& import_;
  std::int64_t number_;
  LayerCounts& counts_;
  std::vector<DefaultedAttribute> defaulted_;
};

}  // namespace

LayerEnd ImportLayer(const LayerImport& import, std::string& error) {
  FeaturePartReader parts(import.transformation, import.origin);
  import.layer.ResetReading();
  std::int64_t featureNumber = 0;
  for (;;) {
    // Tested before the next read, so a feature already begun is written with all its parts.
    // `error` is not set in this case.
    if (import.stopSignals.IsStopPending()) return LayerEnd::Stopped;
    // A feature that ends the layer with a failure ends reading there.
    CPLErrorReset();
    const OGRFeatureUniquePtr feature(import.layer.GetNextFeature());
    if (!feature) break;
    // Taken straight after the read, because the GDAL calls made while importing the feature may
    // change the last error.
    const bool readFailed = CPLGetLastErrorType() == CE_Failure;
    FeatureImport(import, ++featureNumber)
        .Run(*feature, parts, readFailed ? CPLGetLastErrorMsg() : "");
  }
  // GetNextFeature returns null both at the end and on a failure, and the last error tells them
  // apart. It was reset just before that read, so an error from an earlier feature cannot fail the
  // layer here.
  if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal) {
    error = CPLGetLastErrorMsg();
    return LayerEnd::Failed;
  }
  return LayerEnd::Read;
}

}  // namespace outline_extrude::import
