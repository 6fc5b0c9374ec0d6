#include "import/import_options.h"

#include "input/number_syntax.h"
#include "input/table_format.h"

#include <getopt.h>

#include <cmath>

namespace outline_extrude::import {

namespace {

enum OptionCode : int {
  OptionTo = 256,
  OptionFrom,
  OptionOrigin,
  OptionHeight,
  OptionBase,
  OptionLevels,
  OptionLevelHeight,
  OptionColour,
  OptionRoofColour,
  OptionGroup,
  OptionVersion,
};

constexpr option LongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"to", required_argument, nullptr, OptionTo},
    {"from", required_argument, nullptr, OptionFrom},
    {"origin", required_argument, nullptr, OptionOrigin},
    {"height", required_argument, nullptr, OptionHeight},
    {"base", required_argument, nullptr, OptionBase},
    {"levels", required_argument, nullptr, OptionLevels},
    {"level-height", required_argument, nullptr, OptionLevelHeight},
    {"colour", required_argument, nullptr, OptionColour},
    {"color", required_argument, nullptr, OptionColour},
    {"roof-colour", required_argument, nullptr, OptionRoofColour},
    {"roof-color", required_argument, nullptr, OptionRoofColour},
    {"group", required_argument, nullptr, OptionGroup},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OptionVersion},
    {nullptr, 0, nullptr, 0},
};

// A height: a number of metres when the whole value reads as one, a field name otherwise.
HeightSource HeightFrom(const std::string& value) {
  if (const std::optional<double> metres = ParseWholeReal(value)) return {"", *metres};
  return {value, 0};
}

std::optional<Plan> OriginFrom(const std::string& value) {
  const std::size_t comma = value.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::optional<double> x = ParseWholeReal(value.substr(0, comma));
  const std::optional<double> y = ParseWholeReal(value.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return Plan{*x, *y};
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c >= 'a' && c <= 'f' ? c - 'a' : c - 'A') + 10;
}

// The option as the user wrote it, for a message: "--heigth", "-x". A long option is
// named by its text; a short one by its character.
std::string WrittenOption(const std::vector<char*>& argv) {
  const std::string written = argv[static_cast<std::size_t>(optind - 1)];
  if (written.compare(0, 2, "--") == 0) return written.substr(0, written.find('='));
  if (optopt > 0 && optopt < OptionTo) return std::string("-") + static_cast<char>(optopt);
  return written;
}

// The option's name in a message about its value: its long name.
std::string OptionName(int code) {
  for (const option& entry : LongOptions) {
    if (entry.name && entry.val == code) return std::string("--") + entry.name;
  }
  return "";
}

// Applies one option with its value; the reason it cannot be taken, or empty.
std::string Apply(int code, const std::string& value, ImportOptions& options) {
  if (value.empty()) return "needs a value";
  switch (code) {
    case 'o': options.table = value; break;
    case OptionTo: options.targetCrs = value; break;
    case OptionFrom: options.sourceCrs = value; break;
    case OptionOrigin:
      options.origin = OriginFrom(value);
      if (!options.origin) return "needs X,Y in the target CRS, not '" + value + "'";
      break;
    case OptionHeight: options.height = HeightFrom(value); break;
    case OptionBase: options.base = HeightFrom(value); break;
    case OptionLevels: options.levelsField = value; break;
    case OptionLevelHeight: {
      const std::optional<double> metres = ParseWholeReal(value);
      if (!metres || !(*metres > 0)) return "needs a number of metres above 0, not '" + value + "'";
      options.levelHeight = *metres;
      break;
    }
    case OptionColour:
    case OptionRoofColour: {
      // "#..." is a colour, anything else a field name.
      ColourSource colour{value, {}};
      if (value[0] == '#') {
        const std::optional<std::array<int, 3>> rgb = ParseColour(value);
        if (!rgb) return "needs a field name or #RRGGBB, not '" + value + "'";
        colour = {"", *rgb};
      }
      (code == OptionColour ? options.colour : options.roofColour) = colour;
      break;
    }
    case OptionGroup: options.groupField = value; break;
    default: break;
  }
  return "";
}

ParsedImportOptions Failure(const std::string& error) { return {std::nullopt, error}; }

}  // namespace

std::optional<double> ParseWholeReal(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && IsWhiteSpace(*begin)) ++begin;
  while (end > begin && IsWhiteSpace(end[-1])) --end;
  double value = 0;
  const char* next = ParseReal(begin, end, value);
  if (next != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::array<int, 3>> ParseColour(const std::string& text) {
  std::array<int, 3> rgb{};
  if (text.size() == 7 && text[0] == '#') {
    for (int k = 0; k < 3; ++k) {
      const char high = text[static_cast<std::size_t>(1 + 2 * k)];
      const char low = text[static_cast<std::size_t>(2 + 2 * k)];
      if (!IsHexDigit(high) || !IsHexDigit(low)) return std::nullopt;
      rgb[static_cast<std::size_t>(k)] = 16 * HexValue(high) + HexValue(low);
    }
    return rgb;
  }
  std::size_t start = 0;
  for (int k = 0; k < 3; ++k) {
    const std::size_t comma = k < 2 ? text.find(',', start) : text.size();
    if (comma == std::string::npos) return std::nullopt;
    const std::optional<double> value = ParseWholeReal(text.substr(start, comma - start));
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
  // getopt_long permutes the pointers it is given, never the text they point to.
  std::vector<char*> argv{const_cast<char*>("outline-extrude-import")};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size() - 1);

  ImportOptions options;
  optind = 0;  // a fresh scan, also when called again in one process
  opterr = 0;  // our own messages
  int code = 0;
  while ((code = getopt_long(argc, argv.data(), ":o:h", LongOptions, nullptr)) != -1) {
    if (code == '?') return Failure("unknown option " + WrittenOption(argv) + " (see --help)");
    if (code == ':') return Failure(WrittenOption(argv) + " needs a value");
    if (code == 'h') {
      options.help = true;
    } else if (code == OptionVersion) {
      options.version = true;
    } else {
      const std::string problem = Apply(code, optarg, options);
      if (!problem.empty()) return Failure(OptionName(code) + " " + problem);
    }
  }
  for (int k = optind; k < argc; ++k)
    options.sources.emplace_back(argv[static_cast<std::size_t>(k)]);
  if (options.sources.empty() && !options.help && !options.version) {
    return Failure("no source named (see --help)");
  }
  return {options, ""};
}

std::string ImportUsage() {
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
