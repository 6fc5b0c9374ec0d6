#include "import/import_command.h"

#include "cli/command_output.h"
#include "import/cap_coverage.h"
#include "import/feature_values.h"
#include "import/gdal_messages.h"
#include "import/import_options.h"
#include "import/import_report.h"
#include "import/layer_import.h"
#include "import/map_frame.h"
#include "import/table_file.h"
#include "names/output_names.h"
#include "names/printable_text.h"
#include "processes/stop_signals.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <new>
#include <set>
#include <vector>

namespace outline_extrude::import {

namespace {

constexpr const char* CommandName = "outline-extrude-import";

// "outline-extrude-import: SUBJECT: WHAT", one line, escaped.
void ReportProblem(std::FILE* err, const std::string& subject, const std::string& what) {
  cli::PrintMessage(err, CommandName, subject + ": " + what);
}

struct OpenSource {
  std::string name;
  GDALDatasetUniquePtr dataset;
  std::vector<std::string> files;  // every file the source is made of
};

struct LayerEntry {
  const OpenSource* source;
  OGRLayer* layer;
  std::string subject;  // escaped, for the report
};

struct TablePlan {
  std::string path;
  std::vector<LayerEntry> layers;
};

// The length of a driver's prefix ("CSV:", "GPKG:") at the start of `name`; 0 without.
std::size_t DriverPrefixLength(const std::string& name) {
  std::size_t k = 0;
  while (k < name.size() && (std::isalnum(static_cast<unsigned char>(name[k])) || name[k] == '_')) {
    ++k;
  }
  return k > 1 && k < name.size() && name[k] == ':' ? k + 1 : 0;
}

// The files a GDAL name may stand for: the name, and the name without a driver's prefix
// and a layer after it ("plots.csv" of "CSV:plots.csv", "city.gpkg" of
// "GPKG:city.gpkg:roofs"), or without a virtual file system's prefix ("plots.csv" of
// "/vsisubfile/0_100,plots.csv" or "/vsigzip/plots.csv"), one prefix after another
// ("CSV:/vsigzip/plots.csv").
std::vector<std::string> FilesNamedBy(const std::string& name) {
  std::vector<std::string> inner;
  if (const std::size_t prefix = DriverPrefixLength(name)) {
    inner.push_back(name.substr(prefix));
    const std::size_t layer = inner.back().rfind(':');
    if (layer != std::string::npos) inner.push_back(inner.back().substr(0, layer));
  } else if (name.rfind("/vsisubfile/", 0) == 0 && name.find(',') != std::string::npos) {
    inner.push_back(name.substr(name.find(',') + 1));
  } else if (name.rfind("/vsi", 0) == 0 && name.find('/', 4) != std::string::npos) {
    inner.push_back(name.substr(name.find('/', 4) + 1));
  }
  std::vector<std::string> files{name};
  for (const std::string& piece : inner) {
    for (std::string& file : FilesNamedBy(piece)) files.push_back(std::move(file));
  }
  return files;
}

// FIFO source: a name standing for a file that is neither regular nor a folder (a
// pipe, a device, a socket), which GDAL could wait on forever.
bool NamesASpecialFile(const std::string& name) {
  for (const std::string& file : FilesNamedBy(name)) {
    struct stat status {};
    if (stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
      return true;
    }
  }
  return false;
}

// The source opened as GDAL vector data; none, with a message, when it cannot be.
std::optional<OpenSource> Open(const std::string& name, GdalMessages& messages, std::FILE* err) {
  if (NamesASpecialFile(name)) {
    ReportProblem(err, name, "cannot be read: not a regular file or folder");
    return std::nullopt;
  }
  messages.Clear();
  GDALDatasetUniquePtr dataset(
      GDALDataset::Open(name.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
                        nullptr, nullptr, nullptr));
  if (!dataset) {
    ReportProblem(err, name,
                  "cannot be read: " + messages.TakeLast("not a vector source GDAL reads"));
    return std::nullopt;
  }
  if (dataset->GetLayerCount() == 0) {
    ReportProblem(err, name, "cannot be read: it holds no vector layer");
    return std::nullopt;
  }
  // A source guarded through GDAL's prefixes: the files of the name as given and of
  // every name GDAL lists for the source, prefixes taken off.
  OpenSource source{name, std::move(dataset), FilesNamedBy(name)};
  char** files = source.dataset->GetFileList();
  for (char** file = files; file && *file; ++file) {
    for (std::string& piece : FilesNamedBy(*file)) source.files.push_back(std::move(piece));
  }
  CSLDestroy(files);
  return source;
}

bool IsSourceFile(const std::string& table, const std::vector<OpenSource>& sources) {
  std::error_code ignored;
  for (const OpenSource& source : sources) {
    for (const std::string& file : source.files) {
      if (std::filesystem::equivalent(table, file, ignored)) return true;
    }
  }
  return false;
}

std::vector<LayerEntry> LayersOf(const OpenSource& source) {
  std::vector<LayerEntry> layers;
  const int count = source.dataset->GetLayerCount();
  for (int k = 0; k < count; ++k) {
    OGRLayer* layer = source.dataset->GetLayer(k);
    std::string subject = PrintableText(source.name);
    if (count > 1) subject += "|layername=" + PrintableText(layer->GetName());
    layers.push_back({&source, layer, subject});
  }
  return layers;
}

// The tables to write: one for all layers with -o, else one per layer, named after it,
// in the current folder. A name that is a file of a source gets "-outlines" added; a
// name taken twice is refused for the later layer, with a message.
std::vector<TablePlan> PlanTables(const ImportOptions& options,
                                  const std::vector<OpenSource>& sources, std::FILE* err,
                                  int& status) {
  std::vector<TablePlan> tables;
  if (!options.table.empty()) {
    tables.push_back({options.table, {}});
    for (const OpenSource& source : sources) {
      for (LayerEntry& entry : LayersOf(source)) tables.back().layers.push_back(entry);
    }
    return tables;
  }
  std::set<std::string> taken;
  for (const OpenSource& source : sources) {
    const bool severalLayers = source.dataset->GetLayerCount() > 1;
    for (LayerEntry& entry : LayersOf(source)) {
      std::string path = TableNameFor(source.name, entry.layer->GetName(), severalLayers);
      if (IsSourceFile(path, sources)) path.insert(path.size() - 4, "-outlines");
      if (IsSourceFile(path, sources) || !taken.insert(path).second) {
        ReportProblem(
            err, entry.subject,
            "its table " + path + " is a source or another layer's table: name one with -o");
        status = ImportFailed;
        continue;
      }
      tables.push_back({path, {entry}});
    }
  }
  return tables;
}

// The CRS of a layer in traditional GIS order: its own, else the one of --from.
std::optional<OGRSpatialReference> LayerCrs(OGRLayer& layer,
                                            const std::optional<OGRSpatialReference>& fallback) {
  const OGRSpatialReference* own = layer.GetSpatialRef();
  if (!own) return fallback;
  OGRSpatialReference crs(*own);
  crs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return crs;
}

// The layer's extent, from what the source stores when it can tell at once, else read.
std::optional<OGREnvelope> LayerExtent(OGRLayer& layer) {
  OGREnvelope extent;
  if (layer.GetExtent(&extent, FALSE) == OGRERR_NONE ||
      layer.GetExtent(&extent, TRUE) == OGRERR_NONE) {
    return extent;
  }
  return std::nullopt;
}

// Adds the whole degrees of longitude of every corner of `geometry` (x a longitude).
void MarkCornerLongitudes(const OGRGeometry& geometry, LongitudeBins& bins) {
  const auto mark = [&bins](double longitude) {
    if (std::isfinite(longitude)) bins.set(LongitudeBin(longitude));
  };
  if (const auto* collection = dynamic_cast<const OGRGeometryCollection*>(&geometry)) {
    for (const OGRGeometry* part : *collection) MarkCornerLongitudes(*part, bins);
  } else if (const auto* polygon = dynamic_cast<const OGRCurvePolygon*>(&geometry)) {
    for (const OGRCurve* ring : *polygon) MarkCornerLongitudes(*ring, bins);
  } else if (const auto* curve = dynamic_cast<const OGRCurve*>(&geometry)) {
    const std::unique_ptr<OGRPointIterator> corners(curve->getPointIterator());
    for (OGRPoint corner; corners->getNextPoint(&corner);) mark(corner.getX());
  } else if (const auto* point = dynamic_cast<const OGRPoint*>(&geometry)) {
    mark(point->getX());
  }
}

// Across the antimeridian: the longitudes of every corner of a geographic layer, read
// once before the import reads it again.
LongitudeBins CornerLongitudes(OGRLayer& layer) {
  LongitudeBins bins;
  layer.ResetReading();
  for (OGRFeatureUniquePtr feature(layer.GetNextFeature()); feature;
       feature.reset(layer.GetNextFeature())) {
    if (const OGRGeometry* geometry = feature->GetGeometryRef()) {
      MarkCornerLongitudes(*geometry, bins);
    }
  }
  return bins;
}

// Writes one table from its layers; its exit status. Once a stop signal waits, it
// writes and reports nothing more (Stopped()).
class TableImport {
 public:
  TableImport(const ImportOptions& options, const std::optional<OGRSpatialReference>& fromCrs,
              const processes::StopSignals& stopSignals, GdalMessages& messages, std::FILE* out,
              std::FILE* err)
      : options_(options),
        fromCrs_(fromCrs),
        stopSignals_(stopSignals),
        messages_(messages),
        out_(out),
        err_(err) {}

  bool Stopped() const { return stopped_; }

  int Run(const TablePlan& plan) {
    std::vector<std::optional<OGRSpatialReference>> crses;
    std::vector<LayerPlace> places;
    crses.reserve(plan.layers.size());
    for (const LayerEntry& entry : plan.layers) {
      crses.push_back(LayerCrs(*entry.layer, fromCrs_));
      places.push_back({crses.back() ? &*crses.back() : nullptr, LayerExtent(*entry.layer), {}});
      if (NeedsLongitudes(places.back())) places.back().longitudes = CornerLongitudes(*entry.layer);
    }
    std::string error;
    const std::optional<MapFrame> frame =
        MapFrame::Choose(places, options_.targetCrs, options_.origin, error);
    if (!frame) return Fail(plan.path, error);
    int status = ImportClean;
    if (frame->LongitudeSpan() > UtmZoneWidth) {
      // Data wider than a zone: said once, for the table.
      LayerReport(PrintableText(plan.path), out_)
          .Warn(0, "wide-data",
                "the data span " + std::to_string(std::lround(frame->LongitudeSpan())) +
                    " degrees of longitude, wider than a UTM zone: corners far from " +
                    "its middle are distorted; give --to");
      status = ImportWarned;
    }
    TableFile table(plan.path);
    if (!table.Open(options_.colour || options_.roofColour, frame->Description(), error)) {
      return Fail(plan.path, error);
    }
    std::vector<LayerReport> reports;
    reports.reserve(plan.layers.size());
    std::int32_t tableFeatureCount = 0;
    for (std::size_t k = 0; k < plan.layers.size(); ++k) {
      reports.emplace_back(plan.layers[k].subject, out_);
      status = std::max(status, ImportOne(plan.layers[k], crses[k], *frame, table, reports.back(),
                                          tableFeatureCount));
      // Stopped: the temporary table goes with `table`, the earlier table stays.
      if (stopped_) return status;
    }
    std::string written;
    if (status == ImportFailed) {
      // A layer that could not be read whole: the earlier table stays.
    } else if (table.OutlineCount() == 0) {
      LayerReport(PrintableText(plan.path), out_)
          .Warn(0, "no-outline", "no polygon was read: the table is not written");
      status = std::max(status, ImportWarned);
    } else if (!table.PutInPlace(error)) {
      status = Fail(plan.path, error);
    } else {
      written = PrintableText(plan.path);
    }
    for (const LayerReport& report : reports) {
      std::fputs(report.Summary(written).c_str(), out_);
      if (report.WarningCount() > 0) status = std::max(status, ImportWarned);
    }
    return status;
  }

 private:
  int ImportOne(const LayerEntry& entry, const std::optional<OGRSpatialReference>& crs,
                const MapFrame& frame, TableFile& table, LayerReport& report,
                std::int32_t& tableFeatureCount) {
    Transformation transformation;
    std::string error;
    messages_.Clear();
    if (!frame.TransformationFrom(crs ? &*crs : nullptr, transformation, error)) {
      const std::string why = messages_.TakeLast();
      return Fail(entry.subject, why.empty() ? error : error + ": " + why);
    }
    const FeatureValueReader values(options_, entry.layer->GetLayerDefn());
    for (const auto& [kind, field] : values.MissingFields()) {
      report.Warn(0, "missing-field",
                  "the layer has no field \"" + PrintableText(field, "\"") + "\": every " +
                      AttributeNames[kind] + " takes the default");
    }
    const LayerImport import{*entry.layer, values,    transformation.get(), frame.Origin(), table,
                             report,       coverage_, tableFeatureCount,    stopSignals_};
    switch (ImportLayer(import, error)) {
      case LayerEnd::Read: return ImportClean;
      case LayerEnd::Stopped: stopped_ = true; return ImportClean;
      case LayerEnd::Failed: break;
    }
    return Fail(entry.subject,
                "reading stopped (" + error + "): " + table.Path() + " is not written");
  }

  int Fail(const std::string& subject, const std::string& what) {
    ReportProblem(err_, subject, what);
    return ImportFailed;
  }

  const ImportOptions& options_;
  const std::optional<OGRSpatialReference>& fromCrs_;
  const processes::StopSignals& stopSignals_;
  GdalMessages& messages_;
  std::FILE* out_;
  std::FILE* err_;
  CapCoverage coverage_;
  bool stopped_ = false;
};

// Checks what the sources alone cannot tell: the table's name and the --from CRS.
bool CheckOptions(const ImportOptions& options, std::optional<OGRSpatialReference>& fromCrs,
                  std::FILE* err) {
  if (!options.table.empty() && !HasTableName(options.table)) {
    ReportProblem(err, options.table, "not a table: the name does not end in .csv");
    return false;
  }
  if (!options.sourceCrs.empty()) {
    fromCrs = ReadCrs(options.sourceCrs);
    if (!fromCrs) {
      ReportProblem(err, "--from " + options.sourceCrs, "not a coordinate system GDAL reads");
      return false;
    }
  }
  return true;
}

int Import(const ImportOptions& options, const processes::StopSignals& stopSignals, std::FILE* out,
           std::FILE* err) {
  // GDAL's own "ERROR 1:" lines: its messages are taken before it reads the first CRS.
  GdalMessages messages;
  std::optional<OGRSpatialReference> fromCrs;
  if (!CheckOptions(options, fromCrs, err)) return ImportFailed;
  GDALAllRegister();
  int status = ImportClean;
  std::vector<OpenSource> sources;
  sources.reserve(options.sources.size());
  for (const std::string& name : options.sources) {
    std::optional<OpenSource> source = Open(name, messages, err);
    if (source) {
      sources.push_back(std::move(*source));
    } else {
      status = ImportFailed;
    }
  }
  if (!options.table.empty() && IsSourceFile(options.table, sources)) {
    ReportProblem(err, options.table, "is a source: it is not overwritten");
    return ImportFailed;
  }
  TableImport tableImport(options, fromCrs, stopSignals, messages, out, err);
  for (const TablePlan& plan : PlanTables(options, sources, err, status)) {
    try {
      if (!plan.layers.empty()) status = std::max(status, tableImport.Run(plan));
    } catch (const std::bad_alloc&) {
      // Out of memory: said once, of the table that is not written.
      ReportProblem(err, plan.path, "out of memory: it is not written");
      return ImportFailed;
    }
    if (tableImport.Stopped()) break;
  }
  return status;
}

// Ends the process by `signalNumber` as the signal would have, once the report so far is
// out; returns when it is 0 (no stop signal came).
void EndByStopSignal(int signalNumber, std::FILE* out) {
  if (signalNumber == 0) return;
  std::fflush(out);
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

std::string SafeName(std::string name) {
  for (char& c : name) {
    if (!IsNameCharacter(c)) c = '_';
  }
  return name;
}

}  // namespace

std::string TableNameFor(const std::string& source, const std::string& layer, bool severalLayers) {
  std::string name = source;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  name = SafeName(name);
  if (name.empty() || name == "." || name == "..") name = "import";
  if (severalLayers) name += "-" + SafeName(layer);
  return name + ".csv";
}

int RunOutlineExtrudeImport(int argc, const char* const argv[], std::FILE* out, std::FILE* err) {
  const ParsedImportOptions parsed =
      ParseImportOptions(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (!parsed.options) {
    cli::PrintUsageError(err, CommandName, parsed.error);
    return ImportFailed;
  }
  const ImportOptions& options = *parsed.options;
  if (options.help) {
    std::fputs(ImportUsage().c_str(), out);
  } else if (options.version) {
    std::fputs(cli::VersionText(CommandName).c_str(), out);
  }
  int status = ImportClean;
  if (!options.help && !options.version) {
    // The signals that end a process are taken between features, so that the table being
    // written is removed, and the earlier one left, before the signal ends the process;
    // blocked, SIGPIPE and SIGXFSZ fail the write that caused them, with a message.
    processes::StopSignals stopSignals({SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ});
    try {
      status = Import(options, stopSignals, out, err);
    } catch (const std::bad_alloc&) {
      cli::PrintMessage(err, CommandName, "out of memory");
      status = ImportFailed;
    }
    EndByStopSignal(stopSignals.Restore(), out);
  }
  if (std::fflush(out) != 0 || std::ferror(out)) {
    ReportProblem(err, "standard output", "cannot be written");
    return ImportFailed;
  }
  return status;
}

}  // namespace outline_extrude::import
