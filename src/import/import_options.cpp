/*
 * Turns the argument list into one ImportOptions, or into one line saying why the list cannot be
 * used. ParseImportOptions hands the Options table and a callback to cli::TakeOptions; the
 * callback, TakeOption, converts one value at a time and stores it in the options that all calls
 * share, so a repeated option replaces the value stored before. Checks that involve several
 * options wait until all are taken, because the options may come in any order.
 */
#include "import/import_options.h"

#include "cli/command_line.h"
#include "import/plan_geometry.h"
#include "input/number_syntax.h"
#include "input/table_format.h"

#include <charconv>
#include <cmath>
#include <iterator>

namespace outline_extrude::import {

namespace {

// The options, in the order of Option; "color" and "roof-color" are spellings of the
// colours.
enum Option : std::size_t {
  OutputOption,
  ToOption,
  FromOption,
  OriginOption,
  HeightOption,
  BaseOption,
  LevelsOption,
  LevelHeightOption,
  ColourOption,
  ColorOption,
  RoofColourOption,
  RoofColorOption,
  GroupOption,
  HelpOption,
  VersionOption,
};
// A row's position is its Option value: "height" stands at index 4, as HeightOption does.
// TakeOption switches on that number, so a row added to one list alone would send the options
// after it to the wrong case.
constexpr cli::OptionRule Options[] = {
    {"output", 'o', cli::OptionRule::NameValue},
    {"to", 0, cli::OptionRule::AnyValue},
    {"from", 0, cli::OptionRule::AnyValue},
    {"origin", 0, cli::OptionRule::AnyValue},
    {"height", 0, cli::OptionRule::AnyValue},
    {"base", 0, cli::OptionRule::AnyValue},
    {"levels", 0, cli::OptionRule::AnyValue},
    {"level-height", 0, cli::OptionRule::AnyValue},
    {"colour", 0, cli::OptionRule::AnyValue},
    {"color", 0, cli::OptionRule::AnyValue},
    {"roof-colour", 0, cli::OptionRule::AnyValue},
    {"roof-color", 0, cli::OptionRule::AnyValue},
    {"group", 0, cli::OptionRule::AnyValue},
    {"help", 'h'},
    {"version", 0},
};

// A height: a number of metres when the whole value reads as one, a field name otherwise.
HeightSource HeightFrom(const std::string& value) {
  // "12.5" gives {"", 12.5} and "roof_h" gives {"roof_h", 0}; the empty field name is what marks a
  // constant. An attribute whose name reads as a number cannot be chosen here: "2020" means 2020
  // metres.
  if (const std::optional<double> metres = ParseWholeReal(value)) return {"", *metres};
  return {value, 0};
}

// Splits at the first comma and needs one whole real on each side: "500000, 5800000" gives x
// 500000 and y 5800000, since ParseWholeReal drops the space. "500000" alone has no comma and is
// refused.
std::optional<Plan> OriginFrom(const std::string& value) {
  const std::size_t comma = value.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::optional<double> x = ParseWholeReal(value.substr(0, comma));
  const std::optional<double> y = ParseWholeReal(value.substr(comma + 1));
  if (!x || !y || !IsWithinSinglePrecision(*x) || !IsWithinSinglePrecision(*y)) return std::nullopt;
  return Plan{*x, *y};
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Needs a character that IsHexDigit accepts; there is no error result. 'b' gives 1 + 10 = 11.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c >= 'a' && c <= 'f' ? c - 'a' : c - 'A') + 10;
}

// A colour option's value: "#..." is a colour, anything else a field name.
std::optional<ColourSource> ColourFrom(const std::string& value) {
  // A value starting with "#" never falls back to a field name: "#FF80" is refused rather than
  // looked up later. The "R,G,B" form that ParseColour also reads is not a colour here, so
  // "255,0,0" is taken as a field name.
  if (value[0] != '#') return ColourSource{value, {}};
  const std::optional<std::array<int, 3>> rgb = ParseColour(value);
  if (!rgb) return std::nullopt;
  return ColourSource{"", *rgb};
}

// Takes one option into `options`; the reason it is refused, or empty.
std::string TakeOption(const cli::OptionUse& use, ImportOptions& options) {
  const std::string& value = use.value;
  switch (use.option) {
    case OutputOption: options.table = value; break;
    case ToOption: options.targetCrs = value; break;
    case FromOption: options.sourceCrs = value; break;
    case OriginOption:
      // A refused value leaves the origin empty, which does no harm: the returned reason makes
      // ParseImportOptions drop the whole set of options.
      options.origin = OriginFrom(value);
      if (!options.origin)
        return use.spelling + " needs X,Y in the target CRS, within single precision, not '" +
               value + "'";
      break;
    case HeightOption:
    case BaseOption: {
      // Infinite heights: metres that single precision cannot hold are refused here, as
      // the same value in a field is for one feature.
      const HeightSource height = HeightFrom(value);
      if (height.field.empty() && !IsWithinSinglePrecision(height.metres)) {
        return use.spelling + " needs a field name or metres within single precision, not '" +
               value + "'";
      }
      if (use.option == HeightOption) {
        // The top is optional so that a stated 0 metres stays distinct from no --height at all;
        // the base needs no such distinction, as its absence means 0.
        options.height = height;
      } else {
        options.base = height;
      }
      break;
    }
    case LevelsOption: options.levelsField = value; break;
    case LevelHeightOption: {
      const std::optional<double> metres = ParseWholeReal(value);
      // A level height of 0 would put the top on the base whatever the number of levels, and a
      // negative one would put it below.
      if (!metres || !(*metres > 0) || !IsWithinSinglePrecision(*metres)) {
        return use.spelling + " needs a number of metres above 0, not '" + value + "'";
      }
      options.levelHeight = *metres;
      break;
    }
    case ColourOption:
    case ColorOption:
    case RoofColourOption:
    case RoofColorOption: {
      const std::optional<ColourSource> colour = ColourFrom(value);
      if (!colour) return use.spelling + " needs a field name or #RRGGBB, not '" + value + "'";
      const bool roof = use.option == RoofColourOption || use.option == RoofColorOption;
      (roof ? options.roofColour : options.colour) = colour;
      break;
    }
    case GroupOption: options.groupField = value; break;
    case HelpOption: options.help = true; break;
    case VersionOption: options.version = true; break;
  }
  return "";
}

// Leaves the options empty and sets the reason; a success does the reverse, with an empty error.
ParsedImportOptions Failure(const std::string& error) { return {std::nullopt, error}; }

std::string NumberText(double value) {
  // The longest shortest form, such as -2.2250738585072014e-308, has 24 characters, so the
  // conversion cannot run out of room. No terminating null is written, hence the end taken from
  // result.ptr.
  char text[32];  // the shortest form of any double
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

std::optional<double> ParseWholeReal(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && IsWhiteSpace(*begin)) ++begin;
  while (end > begin && IsWhiteSpace(end[-1])) --end;
  double value = 0;
  const char* next = ParseReal(begin, end, value);
  // Reading must stop exactly at the trimmed end, so trailing text such as the "m" of "12 m"
  // refuses the whole value. Infinity and NaN are refused too, which lets callers compare the
  // result without further checks.
  if (next != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::array<int, 3>> ParseColour(const std::string& text) {
  std::array<int, 3> rgb{};
  // Seven characters starting with "#" are judged as hexadecimal only; any other text goes on to
  // the comma form.
  if (text.size() == 7 && text[0] == '#') {
    for (int k = 0; k < 3; ++k) {
      const char high = text[static_cast<std::size_t>(1 + 2 * k)];
      const char low = text[static_cast<std::size_t>(2 + 2 * k)];
      if (!IsHexDigit(high) || !IsHexDigit(low)) return std::nullopt;
      // "#FF8000" gives 16 * 15 + 15 = 255, then 16 * 8 + 0 = 128, then 0. Component k has its
      // digits at positions 1 + 2k and 2 + 2k.
      rgb[static_cast<std::size_t>(k)] = 16 * HexValue(high) + HexValue(low);
    }
    return rgb;
  }
  std::size_t start = 0;
  for (int k = 0; k < 3; ++k) {
    // The first two components end at the next comma, and a missing comma refuses the text. The
    // third takes all that remains, so a fourth component is not silently dropped.
    const std::size_t comma = k < 2 ? text.find(',', start) : text.size();
    if (comma == std::string::npos) return std::nullopt;
    const std::optional<double> value = ParseWholeReal(text.substr(start, comma - start));
    // "128.0" passes and "127.5" does not. The range is tested before the cast below, because
    // converting a double that an int cannot hold is undefined.
    if (!value || *value != std::floor(*value) || *value < MinColourComponent ||
        *value > MaxColourComponent) {
      return std::nullopt;
    }
    rgb[static_cast<std::size_t>(k)] = static_cast<int>(*value);
    start = comma + 1;
  }
  return rgb;
}

ParsedImportOptions ParseImportOptions(const std::vector<std::string>& arguments) {
  ImportOptions options;
  std::string error;
  options.sources = cli::TakeOptions(
      arguments, {std::begin(Options), std::end(Options)}, cli::OperandPlace::Anywhere,
      [&options](const cli::OptionUse& use) { return TakeOption(use, options); }, error);
  if (!error.empty()) return Failure(error);
  // A stated top below a stated base can apply to no feature.
  if (options.height && options.height->field.empty() && options.base.field.empty() &&
      static_cast<float>(options.height->metres) < static_cast<float>(options.base.metres)) {
    // Only two constants can be compared before any feature is read. They are compared as floats,
    // so a height of 16777216 over a base of 16777217 passes: both round to 16777216.
    return Failure("--height " + NumberText(options.height->metres) + " is below --base " +
                   NumberText(options.base.metres));
  }
  if (options.sources.empty() && !options.help && !options.version) {
    return Failure("no source named");
  }
  return {options, ""};
}

std::string ImportUsage() {
  // The defaults quoted here are plain text. The base of 0 and the level height of 3 are set in
  // ImportOptions, so a change there needs one here.
  return "usage: outline-extrude-import [OPTIONS] SOURCE... [-o TABLE.csv]\n"
         "Writes the polygons of GIS vector sources (GeoJSON, Shapefile, GeoPackage, ...)\n"
         "as outline tables for outline-extrude: one table per source layer, named after\n"
         "the source and the layer, in the current folder; or all of them in TABLE.csv.\n"
         "\n"
         "  -o, --output TABLE.csv       write one table for every source and layer\n"
         "      --height FIELD|METRES    top height (default: base + 10)\n"
         "      --base FIELD|METRES      bottom height (default: 0)\n"
         "      --levels FIELD           top = base + levels x level height, when no height\n"
         "      --level-height METRES    height of a level (default: 3)\n"
         "      --colour FIELD|#RRGGBB   bottom and top colour (default: white)\n"
         "      --roof-colour FIELD|#RRGGBB  top colour (default: the bottom colour)\n"
         "      --group FIELD            group number (default: the feature's number)\n"
         "      --to CRS                 target CRS, projected in metres, e.g. EPSG:25833\n"
         "                               (default: the UTM zone of the data's centre)\n"
         "      --from CRS               CRS of sources that name none\n"
         "      --origin X,Y             subtracted from the coordinates (default: the\n"
         "                               data's centre, rounded to a kilometre)\n"
         "  -h, --help                   print this help and exit\n"
         "      --version                print the version and exit\n"
         "\n"
         "Reports as SOURCE:FEATURE: warning: MESSAGE [CODE], then a summary per layer.\n"
         "Exit status: 0 all imported, 1 warnings (a feature skipped or repaired, ...),\n"
         "2 a source cannot be read, a table cannot be written, or a usage error.\n";
}

}  // namespace outline_extrude::import
