// Import options: reads the command line of outline-extrude-import into settings. Knows
// the options and the forms of their values only; no source is opened, no field looked
// up and no coordinate system checked here.
#pragma once

#include "mesh/plan_vectors.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace outline_extrude::import {

// A height in metres: an attribute of each feature, or one value for all.
struct HeightSource {
  std::string field;  // empty: `metres` for every feature
  double metres = 0;
};

// A colour: an attribute of each feature, or one colour for all.
struct ColourSource {
  std::string field;  // empty: `rgb` for every feature
  std::array<int, 3> rgb{};
};

struct ImportOptions {
  std::vector<std::string> sources;        // in command-line order
  std::string table;                       // -o: one table for every layer; empty: one per layer
  std::string targetCrs;                   // --to; empty: chosen from the data
  std::string sourceCrs;                   // --from: the CRS of sources that name none
  std::optional<Plan> origin;              // --origin X,Y; none: the data's centre, rounded
  std::optional<HeightSource> height;      // --height: the top
  HeightSource base;                       // --base: the bottom, 0 unless given
  std::string levelsField;                 // --levels
  double levelHeight = 3;                  // --level-height, metres per level
  std::optional<ColourSource> colour;      // --colour: bottom and top
  std::optional<ColourSource> roofColour;  // --roof-colour: top
  std::string groupField;                  // --group; empty: the feature's number
  bool help = false;
  bool version = false;
};

// The options, or the one-line reason they are not usable ("--height needs a field name
// or a number of metres"). Options and sources may mix; "--" ends the options. With
// --help or --version no source is needed.
struct ParsedImportOptions {
  std::optional<ImportOptions> options;
  std::string error;
};
ParsedImportOptions ParseImportOptions(const std::vector<std::string>& arguments);

// The usage text of --help, ending in a newline.
std::string ImportUsage();

// A colour written "#RRGGBB" (hexadecimal) or "R,G,B" (0 to 255 each); none otherwise.
std::optional<std::array<int, 3>> ParseColour(const std::string& text);

// A whole piece of text read as one real in the table's number syntax, white space
// around it allowed; none otherwise.
std::optional<double> ParseWholeReal(const std::string& text);

}  // namespace outline_extrude::import
