// GIS fixtures for the importer's tests: small GeoJSON sources written as text, the
// same source converted by GDAL's ogr2ogr into other formats, and an imported outline
// table read back as its header and its outlines of rows.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace outline_extrude {

// A ring of (x, y) positions, in the order written (a closing repeat is added).
using SourceRing = std::vector<std::array<double, 2>>;
// A polygon: exterior, then holes.
using SourcePolygon = std::vector<SourceRing>;

// GeoJSON geometry objects.
std::string PolygonJson(const SourcePolygon& polygon);
std::string MultiPolygonJson(const std::vector<SourcePolygon>& polygons);
std::string PointJson(double x, double y);
std::string LineJson(const SourceRing& line);

// One feature: its geometry ("null" for none) and its properties as a JSON object.
struct SourceFeature {
  std::string geometry;
  std::string properties = "{}";
};

// A FeatureCollection of the features; `crs` (such as "EPSG:32633") names a CRS other
// than GeoJSON's longitude and latitude.
std::string FeatureCollection(const std::vector<SourceFeature>& features,
                              const std::string& crs = "");

// Writes `text` to `path`; false when it cannot.
bool WriteText(const std::string& path, const std::string& text);

// Runs /usr/bin/ogr2ogr with the arguments; true when it exits with 0.
bool Ogr2Ogr(const std::vector<std::string>& arguments);

// An outline table as the importer writes it: the header line, and each outline's rows,
// every field of a row as a number.
struct ImportedTable {
  std::string header;
  std::vector<std::vector<std::vector<double>>> outlines;
};
ImportedTable ReadImportedTable(const std::string& path);

// Half the shoelace sum of the rows' x and y: negative when they run clockwise.
double SignedArea(const std::vector<std::vector<double>>& rows);

}  // namespace outline_extrude
