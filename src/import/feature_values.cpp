/*
 * Turns one feature's attributes into the numbers its rows hold. The constructor resolves each
 * named field to an index once, and Read then uses those indices for every feature. A value passes
 * through SetField, which catches a missing one, then through a typed reader that returns none
 * after noting the failure in `defaulted`; the caller picks the default. The base is read before
 * the top, because Top measures against it. The reader keeps a reference to the options, so they
 * must outlive it.
 */
#include "import/feature_values.h"

#include "import/cap_coverage.h"
#include "import/plan_geometry.h"
#include "input/number_syntax.h"
#include "input/table_format.h"

#include <ogr_feature.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace outline_extrude::import {

namespace {

std::string Trimmed(std::string text) {
  const auto isSpace = [](char c) { return IsWhiteSpace(c); };
  while (!text.empty() && isSpace(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && isSpace(text[start])) ++start;
  return text.substr(start);
}

std::string NumberText(double value) {
  char text[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // which fits in 32 characters. It writes no terminating zero, so the length comes from
  // result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The integer a piece of text holds, whole, in 32 bits.
std::optional<std::int32_t> WholeInteger(const std::string& text) {
  const std::string trimmed = Trimmed(text);
  std::int32_t value = 0;
  const char* end = trimmed.data() + trimmed.size();
  // The parse must stop exactly at the end, so "12 m" gives none instead of 12.
  if (trimmed.empty() || ParseInteger(trimmed.data(), end, value) != end) return std::nullopt;
  return value;
}

}  // namespace

FeatureValueReader::FeatureValueReader(const ImportOptions& options, OGRFeatureDefn* definition)
    : options_(options) {
  std::array<std::string, AttributeKindCount> names;
  if (options.height) names[AttributeHeight] = options.height->field;
  names[AttributeBase] = options.base.field;
  names[AttributeLevels] = options.levelsField;
  if (options.colour) names[AttributeColour] = options.colour->field;
  if (options.roofColour) names[AttributeRoofColour] = options.roofColour->field;
  names[AttributeGroup] = options.groupField;
  for (int kind = 0; kind < AttributeKindCount; ++kind) {
    const std::string& name = names[static_cast<std::size_t>(kind)];
    int& index = fieldIndex_[static_cast<std::size_t>(kind)];
    index = name.empty() ? -1 : definition->GetFieldIndex(name.c_str());
    // An attribute no option names also has index -1, but only a named field the layer lacks is
    // listed as missing.
    if (!name.empty() && index < 0) missing_.emplace_back(static_cast<AttributeKind>(kind), name);
  }
}

RowValues FeatureValueReader::Read(const OGRFeature& feature, std::int32_t featureNumber,
                                   std::vector<DefaultedAttribute>& defaulted) const {
  RowValues values;
  std::optional<double> base = options_.base.metres;
  // A named field replaces the fixed metres even when its value cannot be read: the base is then
  // 0.
  if (!options_.base.field.empty()) base = ReadReal(feature, AttributeBase, defaulted);
  // Rounded before Top sees it, so that the top is compared with the base the rows will hold.
  values.base = SinglePrecision(base.value_or(0));
  values.top = Top(feature, values.base, defaulted);
  values.group = featureNumber;
  if (!options_.groupField.empty())
    values.group = ReadGroup(feature, defaulted).value_or(featureNumber);
  if (options_.colour) {
    std::optional<std::array<int, 3>> colour = options_.colour->rgb;
    if (!options_.colour->field.empty()) colour = ReadColour(feature, AttributeColour, defaulted);
    if (colour) values.bottomColour = *colour;
  }
  // Copied before the roof colour is looked at, so a roof colour that is not given or cannot be
  // read leaves the top in the bottom's colour.
  values.topColour = values.bottomColour;
  if (options_.roofColour) {
    std::optional<std::array<int, 3>> colour = options_.roofColour->rgb;
    if (!options_.roofColour->field.empty()) {
      colour = ReadColour(feature, AttributeRoofColour, defaulted);
    }
    if (colour) values.topColour = *colour;
  }
  return values;
}

// The top from the height, else from the levels, else the default above the base; a
// value that would put the top below the base is not used.
double FeatureValueReader::Top(const OGRFeature& feature, double base,
                               std::vector<DefaultedAttribute>& defaulted) const {
  if (options_.height) {
    std::optional<double> top = options_.height->metres;
    if (!options_.height->field.empty()) top = ReadReal(feature, AttributeHeight, defaulted);
    // Both sides are compared after rounding, and a top equal to the base is accepted. With base
    // 5, a height of 3 is noted and the levels are tried; without them the top is 15.
    if (top && SinglePrecision(*top) >= base) return SinglePrecision(*top);
    if (top) defaulted.push_back({AttributeHeight, NumberText(*top), "below the base"});
  }
  if (!options_.levelsField.empty()) {
    const std::optional<double> levels = ReadReal(feature, AttributeLevels, defaulted);
    // With base 2, 3 levels and a level height of 3 the top is 11; zero levels put it at the base.
    if (levels && *levels >= 0 && IsWithinSinglePrecision(base + *levels * options_.levelHeight)) {
      return SinglePrecision(base + *levels * options_.levelHeight);
    }
    // ReadReal has already noted a value it could not read, so only a readable one is added here.
    if (levels) defaulted.push_back({AttributeLevels, NumberText(*levels), "out of range"});
  }
  return SinglePrecision(base + DefaultHeight);
}

std::optional<int> FeatureValueReader::SetField(const OGRFeature& feature, AttributeKind kind,
                                                std::vector<DefaultedAttribute>& defaulted) const {
  const int index = fieldIndex_[static_cast<std::size_t>(kind)];
  // The index is tested first, since -1 is no field to ask the feature about.
  if (index < 0 || !feature.IsFieldSetAndNotNull(index)) {
    defaulted.push_back({kind, "", ""});
    return std::nullopt;
  }
  return index;
}

std::optional<double> FeatureValueReader::ReadReal(
    const OGRFeature& feature, AttributeKind kind,
    std::vector<DefaultedAttribute>& defaulted) const {
  const std::optional<int> found = SetField(feature, kind, defaulted);
  if (!found) return std::nullopt;
  const int index = *found;
  std::optional<double> value;
  switch (feature.GetFieldDefnRef(index)->GetType()) {
    case OFTInteger:
    case OFTInteger64:
    case OFTReal: value = feature.GetFieldAsDouble(index); break;
    case OFTString: value = ParseWholeReal(feature.GetFieldAsString(index)); break;
    // Other field types, such as dates and lists, leave the value empty and are noted below with
    // their text.
    default: break;
  }
  if (value && IsWithinSinglePrecision(*value)) return value;
  defaulted.push_back({kind, feature.GetFieldAsString(index), ""});
  return std::nullopt;
}

std::optional<std::array<int, 3>> FeatureValueReader::ReadColour(
    const OGRFeature& feature, AttributeKind kind,
    std::vector<DefaultedAttribute>& defaulted) const {
  const std::optional<int> found = SetField(feature, kind, defaulted);
  if (!found) return std::nullopt;
  const int index = *found;
  const std::string text = feature.GetFieldAsString(index);
  const std::optional<std::array<int, 3>> colour = ParseColour(Trimmed(text));
  // Notes the text as the source holds it, untrimmed.
  if (!colour) defaulted.push_back({kind, text, ""});
  return colour;
}

std::optional<std::int32_t> FeatureValueReader::ReadGroup(
    const OGRFeature& feature, std::vector<DefaultedAttribute>& defaulted) const {
  const std::optional<int> found = SetField(feature, AttributeGroup, defaulted);
  if (!found) return std::nullopt;
  const int index = *found;
  std::optional<std::int32_t> group;
  switch (feature.GetFieldDefnRef(index)->GetType()) {
    case OFTInteger:
    case OFTInteger64:
    // A 64-bit integer goes through its text too, so one beyond 32 bits is refused, not clamped.
    case OFTString: group = WholeInteger(feature.GetFieldAsString(index)); break;
    case OFTReal: {
      const double value = feature.GetFieldAsDouble(index);
      // Refuses 2.5 and NaN by the floor test and infinities by the range. The range must hold
      // before the cast, which is undefined for a double outside it.
      if (value == std::floor(value) && value >= std::numeric_limits<std::int32_t>::min() &&
          value <= std::numeric_limits<std::int32_t>::max()) {
        group = static_cast<std::int32_t>(value);
      }
      break;
    }
    default: break;
  }
  if (!group) defaulted.push_back({AttributeGroup, feature.GetFieldAsString(index), ""});
  return group;
}

}  // namespace outline_extrude::import
