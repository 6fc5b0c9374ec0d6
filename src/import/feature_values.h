// Feature values: the heights, colours and group of the rows of one feature, read from
// its attributes as the options say, with the defaults for what is missing or cannot be
// read. Reads attributes only; never the geometry, never the layer beyond its fields.
#pragma once

#include "import/import_options.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class OGRFeature;
class OGRFeatureDefn;

namespace outline_extrude::import {

// The attributes the options can name, in report order.
enum AttributeKind : int {
  AttributeHeight,
  AttributeBase,
  AttributeLevels,
  AttributeColour,
  AttributeRoofColour,
  AttributeGroup,
  AttributeKindCount
};

// The name of each, as the reports call it.
constexpr std::array<const char*, AttributeKindCount> AttributeNames = {
    "height", "base", "levels", "colour", "roof colour", "group"};

// A top this far above the base when neither a height nor levels give one: metres.
constexpr double DefaultHeight = 10;

// What the rows of one feature hold besides x and y; heights in single precision, as
// the converter stores them.
struct RowValues {
  double base = 0;
  double top = DefaultHeight;
  std::int32_t group = 0;
  std::array<int, 3> bottomColour{255, 255, 255};  // white, the converter's own default
  std::array<int, 3> topColour{255, 255, 255};
};

// An attribute that could not be used for one feature.
struct DefaultedAttribute {
  AttributeKind kind;
  std::string text;  // the value as the source holds it; empty when missing or null
  std::string why;   // why a readable value cannot be used; empty: it cannot be read
};

class FeatureValueReader {
 public:
  // Looks the options' fields up in the layer's fields; `definition` must outlive it.
  FeatureValueReader(const ImportOptions& options, OGRFeatureDefn* definition);

  // The fields the options name that the layer does not have, with their attribute.
  const std::vector<std::pair<AttributeKind, std::string>>& MissingFields() const {
    return missing_;
  }

  // True when the rows carry colours (a colour option was given).
  bool WritesColours() const { return options_.colour || options_.roofColour; }

  // The values of `feature`, whose group defaults to `featureNumber`; every attribute
  // that took a default is appended to `defaulted`.
  RowValues Read(const OGRFeature& feature, std::int32_t featureNumber,
                 std::vector<DefaultedAttribute>& defaulted) const;

 private:
  // The index of the field of `kind` when `feature` holds a value there; none, with the
  // attribute appended to `defaulted`, when the field is missing, unset or null.
  std::optional<int> SetField(const OGRFeature& feature, AttributeKind kind,
                              std::vector<DefaultedAttribute>& defaulted) const;
  // The value of a height field of `feature`, or none with `defaulted` told why.
  std::optional<double> ReadReal(const OGRFeature& feature, AttributeKind kind,
                                 std::vector<DefaultedAttribute>& defaulted) const;
  std::optional<std::array<int, 3>> ReadColour(const OGRFeature& feature, AttributeKind kind,
                                               std::vector<DefaultedAttribute>& defaulted) const;
  std::optional<std::int32_t> ReadGroup(const OGRFeature& feature,
                                        std::vector<DefaultedAttribute>& defaulted) const;
  double Top(const OGRFeature& feature, double base,
             std::vector<DefaultedAttribute>& defaulted) const;

  const ImportOptions& options_;
  std::array<int, AttributeKindCount> fieldIndex_{};  // -1: no such field, or none named
  std::vector<std::pair<AttributeKind, std::string>> missing_;
};

}  // namespace outline_extrude::import
