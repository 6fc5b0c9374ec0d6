// Map frame: where the plan of one table lies on the earth. Chooses the table's
// coordinate system (projected, in metres) and the origin subtracted from every
// coordinate so that single precision holds, from the layers that go into the table;
// makes the transformation of each layer into it; and words both for the header line,
// so that a user can place the meshes back. Reads no feature.
#pragma once

#include "mesh/plan_vectors.h"

#include <ogr_spatialref.h>

#include <bitset>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace outline_extrude::import {

// The tenths of a degree of longitude that corners fall in, from -180 east.
constexpr int LongitudeBinsPerDegree = 10;
using LongitudeBins = std::bitset<360 * LongitudeBinsPerDegree>;

// The bin of `longitude` (degrees, any finite value, taken round the globe).
std::size_t LongitudeBin(double longitude);

// What the frame needs to know of one layer.
struct LayerPlace {
  const OGRSpatialReference* crs = nullptr;  // null: the source names none
  std::optional<OGREnvelope> extent;         // in its own CRS; none for an empty layer
  // Where its corners lie, read when NeedsLongitudes: an extent across the antimeridian
  // cannot tell a narrow band there from data around the globe.
  std::optional<LongitudeBins> longitudes;
};

// True when `place` is geographic with an extent over half the globe wide, so that the
// UTM zone needs the longitudes of its corners.
bool NeedsLongitudes(const LayerPlace& place);

// The width of a UTM zone, degrees of longitude.
constexpr double UtmZoneWidth = 6;

// The origin is the centre of the data rounded to a multiple of this, in metres.
constexpr double OriginStep = 1000;

struct OgrTransformationDeleter {
  void operator()(OGRCoordinateTransformation* transformation) const;
};
using Transformation = std::unique_ptr<OGRCoordinateTransformation, OgrTransformationDeleter>;

class MapFrame {
 public:
  // The frame of one table: the CRS `targetCrs` (any form GDAL reads; empty: the
  // layers' own projected CRS in metres when they share one, else the UTM zone of the
  // data's centre) and `origin` (none: the data's centre, rounded). None, with the
  // reason in `error`, when the target is not projected in metres, when some layers
  // name a CRS and some do not, or when the origin lies beyond single precision's range.
  static std::optional<MapFrame> Choose(const std::vector<LayerPlace>& layers,
                                        const std::string& targetCrs,
                                        const std::optional<Plan>& origin, std::string& error);

  Plan Origin() const { return origin_; }

  // The degrees of longitude the data span when the frame is the UTM zone chosen for
  // them; 0 otherwise.
  double LongitudeSpan() const { return longitudeSpan_; }

  // "origin X Y CRS", CRS as AUTHORITY:CODE, a PROJ string, or "none" when the
  // coordinates are taken as they stand.
  std::string Description() const;

  // The transformation of coordinates in `source` into the frame's CRS, or null when
  // they stay as they are (no CRS, or the same). False, with the reason, when GDAL
  // cannot make one.
  bool TransformationFrom(const OGRSpatialReference* source, Transformation& transformation,
                          std::string& error) const;

 private:
  std::optional<OGRSpatialReference> crs_;  // none: coordinates as they stand
  Plan origin_{0, 0};
  double longitudeSpan_ = 0;
};

// `crs` read by GDAL from any form it takes ("EPSG:32633", WKT, PROJ), in traditional GIS
// axis order (x east, y north; longitude first); none when GDAL cannot read it.
std::optional<OGRSpatialReference> ReadCrs(const std::string& crs);

// The WGS 84 / UTM zone (EPSG 326zz north, 327zz south) of a longitude and latitude.
int UtmEpsgCode(double longitude, double latitude);

}  // namespace outline_extrude::import
