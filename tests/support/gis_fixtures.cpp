/*
 * Builds GeoJSON text from coordinate lists and parses the outline tables that come out of an
 * import. Geometry strings are made first and placed unchanged into features, which
 * FeatureCollection joins into one document to be written to disk or converted by ogr2ogr. In the
 * other direction, a table becomes rows of numbers whose winding SignedArea can tell.
 */
#include "support/gis_fixtures.h"

#include "support/file_contents.h"
#include "support/run_program.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace outline_extrude {
namespace {

// Without a precision, to_chars gives the shortest text that reads back as the same double, with a
// point whatever the locale; 32 characters are enough for it.
std::string Number(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string PositionsJson(const SourceRing& positions, bool closed) {
  std::string text = "[";
  // A closed ring takes one step more, and the remainder brings it back to the first position:
  // three corners are written as 0, 1, 2, 0.
  for (std::size_t k = 0; k < positions.size() + (closed ? 1 : 0); ++k) {
    const auto& position = positions[k % positions.size()];
    text += (k > 0 ? "," : "") + std::string("[") + Number(position[0]) + "," +
            Number(position[1]) + "]";
  }
  return text + "]";
}

std::string RingsJson(const SourcePolygon& polygon) {
  std::string text = "[";
  for (std::size_t k = 0; k < polygon.size(); ++k) {
    text += (k > 0 ? "," : "") + PositionsJson(polygon[k], true);
  }
  return text + "]";
}

}  // namespace

std::string PolygonJson(const SourcePolygon& polygon) {
  return R"({"type":"Polygon","coordinates":)" + RingsJson(polygon) + "}";
}

std::string MultiPolygonJson(const std::vector<SourcePolygon>& polygons) {
  std::string text = R"({"type":"MultiPolygon","coordinates":[)";
  for (std::size_t k = 0; k < polygons.size(); ++k)
    text += (k > 0 ? "," : "") + RingsJson(polygons[k]);
  return text + "]}";
}

std::string PointJson(double x, double y) {
  return R"({"type":"Point","coordinates":[)" + Number(x) + "," + Number(y) + "]}";
}

std::string LineJson(const SourceRing& line) {
  return R"({"type":"LineString","coordinates":)" + PositionsJson(line, false) + "}";
}

std::string FeatureCollection(const std::vector<SourceFeature>& features, const std::string& crs) {
  std::string text = R"({"type":"FeatureCollection",)";
  if (!crs.empty()) text += R"("crs":{"type":"name","properties":{"name":")" + crs + R"("}},)";
  text += R"("features":[)";
  for (std::size_t k = 0; k < features.size(); ++k) {
    text += (k > 0 ? ",\n" : "\n") + std::string(R"({"type":"Feature","properties":)") +
            features[k].properties + R"(,"geometry":)" + features[k].geometry + "}";
  }
  return text + "]}\n";
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  return static_cast<bool>(file);
}

bool Ogr2Ogr(const std::vector<std::string>& arguments) {
  return RunProgram("/usr/bin/ogr2ogr", arguments) == 0;
}

ImportedTable ReadImportedTable(const std::string& path) {
  ImportedTable table;
  std::istringstream lines(ReadFile(path));
  std::getline(lines, table.header);
  // An outline is started only when a row arrives, so repeated or trailing empty lines add no
  // empty outlines.
  bool openOutline = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) {
      openOutline = false;
      continue;
    }
    if (!openOutline) table.outlines.emplace_back();
    openOutline = true;
    std::vector<double>& row = table.outlines.back().emplace_back();
    // For "1,2" the fields start at 0 and 2, then start becomes 4, past the size of 3, and the
    // loop ends. With <=, a trailing comma still yields a last field, which stays 0.
    for (std::size_t start = 0; start <= line.size();) {
      const std::size_t comma = std::min(line.find(',', start), line.size());
      double value = 0;
      std::from_chars(line.data() + start, line.data() + comma, value);
      row.push_back(value);
      start = comma + 1;
    }
  }
  return table;
}

double SignedArea(const std::vector<std::vector<double>>& rows) {
  double twiceArea = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const auto& from = rows[k];
    // The remainder joins the last row to the first. Rows (0,0), (0,1), (1,1) sum to -1, so the
    // result is -0.5: clockwise.
    const auto& to = rows[(k + 1) % rows.size()];
    twiceArea += from[0] * to[1] - to[0] * from[1];
  }
  return twiceArea / 2;
}

}  // namespace outline_extrude
