// Import options: what each command line reads as, and the messages of those refused.
#include "import/import_options.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace outline_extrude::import {
namespace {

// Runs command lines through ParseImportOptions from two tables, one of lines that must be read
// and one of lines that must be refused. An accepted line carries a predicate that is run on the
// resulting options; a refused line carries the full message expected in place of options. Each
// table feeds its own parameterised suite, so a new case needs a row and no new test body. Two
// plain tests follow, for parsing twice in one process and for ParseColour by itself.
struct OptionsCase {
  const char* name;
  std::vector<std::string> arguments;
  std::function<bool(const ImportOptions&)> holds;  // on the options read
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case name when a
// parameter is printed.
void PrintTo(const OptionsCase& optionsCase, std::ostream* out) { *out << optionsCase.name; }

// Several predicates dereference height, colour, roofColour or origin without testing them first,
// so a row may only do that for an option its own command line sets.
const OptionsCase OptionsCases[] = {
    {"SourcesAroundTheTable",
     {"a.gpkg", "-o", "t.csv", "b.shp"},
     [](const ImportOptions& o) {
       // Sources keep their order on both sides of -o, and t.csv is taken as the option's value,
       // not as a third source.
       return o.sources == std::vector<std::string>{"a.gpkg", "b.shp"} && o.table == "t.csv";
     }},
    {"LongTableOption",
     {"--output=t.csv", "a.gpkg"},
     [](const ImportOptions& o) { return o.table == "t.csv"; }},
    {"NumberIsMetres",
     {"a", "--height", " 12.5 "},
     [](const ImportOptions& o) { return o.height->field.empty() && o.height->metres == 12.5; }},
    {"WordIsAField",
     {"a", "--height=height", "--base", "min_height"},
     [](const ImportOptions& o) {
       // Height may be unset and is reached through ->, while base has a value even when not
       // given: 0 metres, as NoHeightByDefault expects.
       return o.height->field == "height" && o.base.field == "min_height";
     }},
    {"NoHeightByDefault",
     {"a"},
     [](const ImportOptions& o) { return !o.height && o.base.metres == 0 && o.levelHeight == 3; }},
    {"LevelsAndTheirHeight",
     {"a", "--levels", "building:levels", "--level-height", "2.8"},
     [](const ImportOptions& o) {
       // The value 2.8 differs from the default of 3, so the check passes only if --level-height
       // was really read.
       return o.levelsField == "building:levels" && o.levelHeight == 2.8;
     }},
    {"HexColour",
     {"a", "--colour", "#A0b0C0"},
     [](const ImportOptions& o) {
       // Hex digits of either case are read in pairs: A0 is 10 * 16 = 160, b0 is 11 * 16 = 176, C0
       // is 12 * 16 = 192. The empty field shows the text was not taken for a field name.
       return o.colour->field.empty() && o.colour->rgb == std::array<int, 3>{160, 176, 192};
     }},
    {"ColourField",
     {"a", "--roof-colour", "roof"},
     [](const ImportOptions& o) { return !o.colour && o.roofColour->field == "roof"; }},
    {"AmericanSpellings",
     {"a", "--color=#000001", "--roof-color", "roof"},
     [](const ImportOptions& o) {
       return o.colour->rgb == std::array<int, 3>{0, 0, 1} && o.roofColour->field == "roof";
     }},
    {"Origin",
     {"a", "--origin", "500000,6650000.5"},
     [](const ImportOptions& o) { return o.origin->x == 500000 && o.origin->y == 6650000.5; }},
    {"Crses",
     {"a", "--to", "EPSG:25833", "--from", "EPSG:4326"},
     [](const ImportOptions& o) {
       return o.targetCrs == "EPSG:25833" && o.sourceCrs == "EPSG:4326";
     }},
    {"DashesEndTheOptions",
     {"--", "-odd.geojson"},
     [](const ImportOptions& o) { return o.sources == std::vector<std::string>{"-odd.geojson"}; }},
    {"HelpNeedsNoSource", {"-h"}, [](const ImportOptions& o) { return o.help; }},
};

class OptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(OptionsTest, ReadAsGiven) {
  // The assertion after this must stop the test on a refusal, since the predicate dereferences the
  // options.
  const ParsedImportOptions parsed = ParseImportOptions(GetParam().arguments);
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_TRUE(GetParam().holds(*parsed.options));
}

INSTANTIATE_TEST_SUITE_P(CommandLines, OptionsTest, testing::ValuesIn(OptionsCases),
                         NamedAfterCase());

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* error;
};

void PrintTo(const RefusedCase& refused, std::ostream* out) { *out << refused.name; }

// Messages repeat the option as typed. Single precision ends near 3.4e38, so 1e39 is refused
// though a double holds it. In HeightBelowTheBase, -5 is accepted as a value despite its dash and
// then compared with the default base of 0.
const RefusedCase RefusedCases[] = {
    {"UnknownLongOption", {"a", "--heigth", "h"}, "unknown option --heigth"},
    {"UnknownShortOption", {"a", "-x"}, "unknown option -x"},
    {"MissingValueAtTheEnd", {"a", "--height"}, "--height needs a value"},
    {"MissingTable", {"a", "-o"}, "-o needs a value"},
    {"TableNameLooksLikeAnOption",
     {"a", "-o", "--height"},
     "-o needs a value before --height (--output=--height names a file --height)"},
    {"EmptyValue", {"a", "--base="}, "--base needs a value"},
    {"ValueForAFlag", {"a", "--help=yes"}, "--help takes no value"},
    {"NoSource", {"--height", "h"}, "no source named"},
    {"LevelHeightZero",
     {"a", "--level-height", "0"},
     "--level-height needs a number of metres above 0, not '0'"},
    {"OriginOneNumber",
     {"a", "--origin", "5"},
     "--origin needs X,Y in the target CRS, within single precision, not '5'"},
    {"OriginBeyondSinglePrecision",
     {"a", "--origin", "1e308,0"},
     "--origin needs X,Y in the target CRS, within single precision, not '1e308,0'"},
    {"HeightBeyondSinglePrecision",
     {"a", "--height", "1e39"},
     "--height needs a field name or metres within single precision, not '1e39'"},
    {"BaseBeyondSinglePrecision",
     {"a", "--base=-1e39"},
     "--base needs a field name or metres within single precision, not '-1e39'"},
    {"LevelHeightBeyondSinglePrecision",
     {"a", "--level-height", "1e39"},
     "--level-height needs a number of metres above 0, not '1e39'"},
    {"HeightBelowTheBase", {"a", "--height", "-5"}, "--height -5 is below --base 0"},
    {"ShortHexColour",
     {"a", "--colour", "#fff"},
     "--colour needs a field name or #RRGGBB, not '#fff'"},
};

class RefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTest, SaysWhy) {
  const ParsedImportOptions parsed = ParseImportOptions(GetParam().arguments);
  // This check does not end the test, so a line accepted by mistake still has its message
  // compared.
  EXPECT_FALSE(parsed.options);
  EXPECT_EQ(parsed.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, RefusedTest, testing::ValuesIn(RefusedCases),
                         NamedAfterCase());

// A refused parse must leave no state behind: the second call has to return b.gpkg alone, without
// the a of the first.
TEST(Options, ParseAgainInOneProcess) {
  ASSERT_FALSE(ParseImportOptions({"a", "--nope"}).options);
  const ParsedImportOptions parsed = ParseImportOptions({"b.gpkg", "-o", "t.csv"});
  ASSERT_TRUE(parsed.options);
  EXPECT_EQ(parsed.options->sources, std::vector<std::string>{"b.gpkg"});
}

TEST(Options, Colours) {
  using Rgb = std::array<int, 3>;
  // The inner parentheses keep the commas between the braces from splitting the macro's arguments.
  EXPECT_EQ(ParseColour("#ff8000"), (Rgb{255, 128, 0}));
  EXPECT_EQ(ParseColour("1, 2 ,3"), (Rgb{1, 2, 3}));
  // In turn: a channel above 255, two channels, a fraction, too few hex digits, letters that are
  // not hex, a name, and empty text.
  for (const char* refused : {"256,0,0", "1,2", "1.5,2,3", "#ff80", "#ggffff", "red", ""}) {
    EXPECT_FALSE(ParseColour(refused)) << refused;
  }
}

}  // namespace
}  // namespace outline_extrude::import
