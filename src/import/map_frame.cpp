#include "import/map_frame.h"

#include "import/plan_geometry.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>

namespace outline_extrude::import {

namespace {

// Points along each side of an extent that a transformation follows.
constexpr int ExtentSidePoints = 21;
constexpr int Wgs84 = 4326;

bool IsMetricProjection(const OGRSpatialReference& crs) {
  return crs.IsProjected() && std::fabs(crs.GetLinearUnits() - 1.0) < 1e-9;
}

// The bins of the longitudes from `west` to `east` (degrees, west <= east).
void MarkLongitudes(double west, double east, LongitudeBins& bins) {
  const std::size_t last = LongitudeBin(east);
  for (std::size_t k = LongitudeBin(west); k <= last; ++k) bins.set(k);
}

// The western end and the width, degrees, of the shortest arc of longitude that holds
// every marked bin: the circle less its longest run of empty bins.
std::pair<double, double> ShortestArc(const LongitudeBins& bins) {
  const std::size_t count = bins.size();
  std::size_t first = 0;
  while (first < count && !bins[first]) ++first;
  if (first == count) return {0, 0};
  std::size_t longestGap = 0;
  std::size_t gapEnd = first;  // the first marked bin after the longest gap
  std::size_t gap = 0;
  for (std::size_t step = 1; step <= count; ++step) {
    const std::size_t k = (first + step) % count;
    if (!bins[k]) {
      ++gap;
      continue;
    }
    if (gap > longestGap) {
      longestGap = gap;
      gapEnd = k;
    }
    gap = 0;
  }
  return {static_cast<double>(gapEnd) / LongitudeBinsPerDegree - 180,
          static_cast<double>(count - longestGap) / LongitudeBinsPerDegree};
}

// `longitude` taken round the globe into [-180, 180).
double Wrapped(double longitude) { return longitude - 360 * std::floor((longitude + 180) / 360); }

// The extent of `place` in `target`; none when it cannot be transformed.
std::optional<OGREnvelope> ExtentIn(const LayerPlace& place, const OGRSpatialReference& target) {
  if (!place.extent) return std::nullopt;
  if (!place.crs || place.crs->IsSame(&target)) return place.extent;
  Transformation transformation(OGRCreateCoordinateTransformation(place.crs, &target));
  OGREnvelope own = *place.extent;
  if (place.longitudes) {
    // Across the antimeridian: the shortest arc, west above east when it crosses there.
    const auto [west, width] = ShortestArc(*place.longitudes);
    own.MinX = west;
    own.MaxX = Wrapped(west + width);
  }
  OGREnvelope extent;
  if (!transformation || !transformation->TransformBounds(own.MinX, own.MinY, own.MaxX, own.MaxY,
                                                          &extent.MinX, &extent.MinY, &extent.MaxX,
                                                          &extent.MaxY, ExtentSidePoints)) {
    return std::nullopt;
  }
  return extent;
}

// The centre of every extent of the layers in `target` (or as they stand, without one);
// (0, 0) when no layer has one.
Plan CentreOf(const std::vector<LayerPlace>& layers, const OGRSpatialReference* target) {
  OGREnvelope all;
  for (const LayerPlace& place : layers) {
    const std::optional<OGREnvelope> extent = target ? ExtentIn(place, *target) : place.extent;
    if (extent) all.Merge(*extent);
  }
  if (!all.IsInit()) return {0, 0};
  // Halves first: the sum of two large coordinates may overflow.
  return {all.MinX / 2 + all.MaxX / 2, all.MinY / 2 + all.MaxY / 2};
}

Plan Rounded(Plan centre) {
  return {std::round(centre.x / OriginStep) * OriginStep,
          std::round(centre.y / OriginStep) * OriginStep};
}

// Room for any finite double in fixed notation: 309 digits before the point, or 324
// zeros and 17 digits after it.
constexpr std::size_t FixedTextSize = 400;

std::string NumberText(double value) {
  char text[FixedTextSize];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  assert(result.ec == std::errc());
  return std::string(text, result.ptr);
}

// AUTHORITY:CODE when the CRS has or is found to have one, else its PROJ string.
std::string CrsName(const OGRSpatialReference& crs) {
  OGRSpatialReference named(crs);
  if (!named.GetAuthorityName(nullptr)) named.AutoIdentifyEPSG();
  const char* authority = named.GetAuthorityName(nullptr);
  const char* code = named.GetAuthorityCode(nullptr);
  if (authority && code) return std::string(authority) + ":" + code;
  char* proj = nullptr;
  std::string text = "unnamed";
  if (crs.exportToProj4(&proj) == OGRERR_NONE && proj) text = proj;
  CPLFree(proj);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The target when none is asked for: the layers' shared CRS when it is projected in
// metres, else the UTM zone of the data's centre, with the data's span in longitude.
OGRSpatialReference ChosenTarget(const std::vector<LayerPlace>& layers, double& longitudeSpan) {
  const OGRSpatialReference* first = layers.front().crs;
  const bool shared = std::all_of(layers.begin(), layers.end(), [&](const LayerPlace& place) {
    return place.crs->IsSame(first);
  });
  if (shared && IsMetricProjection(*first)) return *first;
  OGRSpatialReference geographic;
  geographic.importFromEPSG(Wgs84);
  geographic.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  Plan centre = CentreOf(layers, &geographic);
  // Across the antimeridian: the centre's longitude is that of the shortest arc holding
  // the data, once a layer's corners are known; the extents' middle otherwise.
  LongitudeBins bins;
  OGREnvelope all;
  bool corners = false;
  for (const LayerPlace& place : layers) {
    const std::optional<OGREnvelope> extent = ExtentIn(place, geographic);
    if (extent) all.Merge(*extent);
    if (place.longitudes) {
      bins |= *place.longitudes;
      corners = true;
    } else if (extent) {
      MarkLongitudes(extent->MinX, extent->MaxX, bins);
    }
  }
  const auto [arcWest, arcWidth] = ShortestArc(bins);
  if (corners) centre.x = Wrapped(arcWest + arcWidth / 2);
  longitudeSpan = corners ? arcWidth : all.IsInit() ? all.MaxX - all.MinX : 0;
  OGRSpatialReference utm;
  utm.importFromEPSG(UtmEpsgCode(centre.x, centre.y));
  utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return utm;
}

}  // namespace

void OgrTransformationDeleter::operator()(OGRCoordinateTransformation* transformation) const {
  OGRCoordinateTransformation::DestroyCT(transformation);
}

std::size_t LongitudeBin(double longitude) {
  return std::min(static_cast<std::size_t>((Wrapped(longitude) + 180) * LongitudeBinsPerDegree),
                  LongitudeBins().size() - 1);
}

bool NeedsLongitudes(const LayerPlace& place) {
  return place.crs && place.crs->IsGeographic() && place.extent &&
         place.extent->MaxX - place.extent->MinX > 180;
}

std::optional<OGRSpatialReference> ReadCrs(const std::string& crs) {
  OGRSpatialReference reference;
  if (crs.empty() || reference.SetFromUserInput(crs.c_str()) != OGRERR_NONE) return std::nullopt;
  reference.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return reference;
}

int UtmEpsgCode(double longitude, double latitude) {
  const int zone = std::clamp(static_cast<int>(std::floor((longitude + 180) / 6)) + 1, 1, 60);
  return (latitude < 0 ? 32700 : 32600) + zone;
}

std::optional<MapFrame> MapFrame::Choose(const std::vector<LayerPlace>& layers,
                                         const std::string& targetCrs,
                                         const std::optional<Plan>& origin, std::string& error) {
  const auto named = static_cast<std::size_t>(std::count_if(
      layers.begin(), layers.end(), [](const LayerPlace& place) { return place.crs != nullptr; }));
  if (named > 0 && named < layers.size()) {
    error = "some sources name a coordinate system and some do not: give --from";
    return std::nullopt;
  }
  MapFrame frame;
  if (named == 0 && !targetCrs.empty()) {
    error = "the sources name no coordinate system to project from: give --from";
    return std::nullopt;
  }
  if (!targetCrs.empty()) {
    frame.crs_ = ReadCrs(targetCrs);
    if (!frame.crs_) {
      error = "--to " + targetCrs + " is not a coordinate system GDAL reads";
      return std::nullopt;
    }
    if (!IsMetricProjection(*frame.crs_)) {
      error = "--to " + targetCrs + " is not a projected coordinate system in metres";
      return std::nullopt;
    }
  } else if (named > 0) {
    frame.crs_ = ChosenTarget(layers, frame.longitudeSpan_);
  }
  frame.origin_ = origin ? *origin : Rounded(CentreOf(layers, frame.crs_ ? &*frame.crs_ : nullptr));
  // Huge numbers in the header line: beyond single precision's range, an origin leaves
  // no corner that a float can hold.
  if (!IsWithinSinglePrecision(frame.origin_.x) || !IsWithinSinglePrecision(frame.origin_.y)) {
    error = "the centre of the data lies beyond single precision's range: give --origin";
    return std::nullopt;
  }
  return frame;
}

std::string MapFrame::Description() const {
  return "origin " + NumberText(origin_.x) + " " + NumberText(origin_.y) + " " +
         (crs_ ? CrsName(*crs_) : "none");
}

bool MapFrame::TransformationFrom(const OGRSpatialReference* source, Transformation& transformation,
                                  std::string& error) const {
  transformation.reset();
  if (!crs_ || !source || source->IsSame(&*crs_)) return true;
  transformation.reset(OGRCreateCoordinateTransformation(source, &*crs_));
  if (!transformation) error = "cannot be projected to " + CrsName(*crs_);
  return transformation != nullptr;
}

}  // namespace outline_extrude::import
