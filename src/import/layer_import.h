// Layer import: streams the features of one layer into a table, one at a time, so
// that memory is bounded by the largest feature: reads each feature's values and
// parts, joins every part's holes into one outline, writes it and counts and reports
// what it did; stops between two features when a stop signal waits. Chooses no frame,
// names no table and ends no process.
#pragma once

#include "import/cap_coverage.h"
#include "import/feature_values.h"
#include "import/import_report.h"
#include "import/table_file.h"
#include "processes/stop_signals.h"

#include <cstdint>
#include <string>

class OGRCoordinateTransformation;
class OGRLayer;

namespace outline_extrude::import {

// What one layer's import works with; all must outlive it.
struct LayerImport {
  OGRLayer& layer;
  const FeatureValueReader& values;
  OGRCoordinateTransformation* transformation;  // null: coordinates as they stand
  Plan origin;
  TableFile& table;
  LayerReport& report;
  CapCoverage& coverage;
  std::int32_t& tableFeatureCount;  // features read into the table so far, all layers
  const processes::StopSignals& stopSignals;
};

// How reading a layer ended.
enum class LayerEnd {
  Read,     // every feature
  Failed,   // reading failed part-way, GDAL's reason in `error`
  Stopped,  // a stop signal waits (it is left unread)
};

// Imports the features of the layer; after Failed or Stopped the features before are in
// the table.
LayerEnd ImportLayer(const LayerImport& import, std::string& error);

}  // namespace outline_extrude::import
