// Batch options: every option in its spellings, options mixed with paths, "--", and the
// one-line reasons a command line is refused.
#include "batch/batch_options.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace outline_extrude::batch {

namespace {

// The cases fill this by position, so the order of members matters: recursive, skipDone and check
// are neighbouring bools, and swapping two of them would still compile while changing what the
// cases expect.
struct OptionsCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> paths;
  // 0 is what a command line without a job count gives. It cannot be mistaken for a request, since
  // "-j 0" is refused.
  int jobs;
  // check is the one flag that starts true; --no-check turns it off.
  bool recursive, skipDone, check;
  FailedList failedList;
  const char* converter;
  const char* checker;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OptionsCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const OptionsCase& optionsCase, std::ostream* out) { *out << optionsCase.name; }

// A value may be a separate argument or attached, as in "-j 3", "-j12" and "--jobs=2". Attaching
// also allows a value that looks like an option: "--failed=-x" names a list -x, while a separate
// "-j" after --failed is refused in RefusedCases. After "--" even "--help" is a path.
const OptionsCase OptionsCases[] = {
    {"PathsOnly", {"a.csv", "maps"}, {"a.csv", "maps"}, 0, false, false, true, {}, "", ""},
    {"JobsSeparate", {"-j", "3", "a.csv"}, {"a.csv"}, 3, false, false, true, {}, "", ""},
    {"JobsAttached", {"-j12", "a.csv"}, {"a.csv"}, 12, false, false, true, {}, "", ""},
    {"JobsLong", {"--jobs=2", "a.csv"}, {"a.csv"}, 2, false, false, true, {}, "", ""},
    {"FlagsAfterPaths",
     {"maps", "-r", "--skip-done", "--no-check"},
     {"maps"},
     0,
     true,
     true,
     false,
     {},
     "",
     ""},
    {"RecursiveLong", {"--recursive", "maps"}, {"maps"}, 0, true, false, true, {}, "", ""},
    {"Programs",
     {"--converter", "./conv", "--checker=/bin/chk", "t.csv"},
     {"t.csv"},
     0,
     false,
     false,
     true,
     {},
     "./conv",
     "/bin/chk"},
    {"FailedList",
     {"--failed", "failed.txt", "t.csv"},
     {"t.csv"},
     0,
     false,
     false,
     true,
     {"failed.txt", false},
     "",
     ""},
    {"FailedListNulSeparated",
     {"--failed0", "failed.bin", "t.csv"},
     {"t.csv"},
     0,
     false,
     false,
     true,
     {"failed.bin", true},
     "",
     ""},
    {"FailedListNamedLikeAnOptionWhenAttached",
     {"--failed=-x", "t.csv"},
     {"t.csv"},
     0,
     false,
     false,
     true,
     {"-x", false},
     "",
     ""},
    {"DoubleDashEndsOptions",
     {"--", "-r", "--help"},
     {"-r", "--help"},
     0,
     false,
     false,
     true,
     {},
     "",
     ""},
    {"LoneDashIsAPath", {"-"}, {"-"}, 0, false, false, true, {}, "", ""},
};

class OptionsRead : public testing::TestWithParam<OptionsCase> {};

TEST_P(OptionsRead, AsGiven) {
  const OptionsCase& expected = GetParam();
  const ParsedOptions parsed = ParseBatchOptions(expected.arguments);
  // Stops before the dereference below when the line was refused, and shows the parser's reason.
  ASSERT_TRUE(parsed.options) << parsed.error;
  const BatchOptions& options = *parsed.options;
  EXPECT_EQ(options.paths, expected.paths);
  EXPECT_EQ(options.jobs, expected.jobs);
  EXPECT_EQ(options.recursive, expected.recursive);
  EXPECT_EQ(options.skipDone, expected.skipDone);
  EXPECT_EQ(options.check, expected.check);
  EXPECT_EQ(options.failedList.path, expected.failedList.path);
  EXPECT_EQ(options.failedList.nulSeparated, expected.failedList.nulSeparated);
  EXPECT_EQ(options.converter, expected.converter);
  EXPECT_EQ(options.checker, expected.checker);
}

// GoogleTest needs the name of each case to be unique within the suite and made of letters, digits
// and underscores, so a new row in OptionsCases needs a fresh name of that kind.
INSTANTIATE_TEST_SUITE_P(Cases, OptionsRead, testing::ValuesIn(OptionsCases), NamedAfterCase());

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* error;
};

// The reason repeats the option as it was spelt, "-j" or "--jobs". In OnlyOptions the 2 is taken
// as the value of -j, so no path is left. "-2" after -j is read as a value and refused for its
// range, unlike "-j" after --failed, which counts as a forgotten name. The number in JobsHuge has
// 20 digits, too many for a 64-bit integer, and must be refused rather than wrapped round into the
// range.
const RefusedCase RefusedCases[] = {
    {"NoPath", {}, "no table or folder named"},
    {"OnlyOptions", {"-r", "-j", "2"}, "no table or folder named"},
    {"JobsZero", {"-j", "0", "a.csv"}, "-j needs a number from 1 to 4096, not '0'"},
    {"JobsNegative", {"-j", "-2", "a.csv"}, "-j needs a number from 1 to 4096, not '-2'"},
    {"JobsWord", {"--jobs=many", "a.csv"}, "--jobs needs a number from 1 to 4096, not 'many'"},
    {"JobsHuge",
     {"-j", "99999999999999999999", "a.csv"},
     "-j needs a number from 1 to 4096, not '99999999999999999999'"},
    {"JobsMissing", {"a.csv", "-j"}, "-j needs a value"},
    {"FailedEmpty", {"--failed=", "a.csv"}, "--failed needs a value"},
    // "--failed -j 2 maps": the forgotten name must not turn -j into the list.
    {"FailedNameForgottenBeforeAnOption",
     {"--failed", "-j", "2", "maps"},
     "--failed needs a value before -j (--failed=-j names a file -j)"},
    {"ConverterNameForgotten",
     {"--converter", "--no-check", "maps"},
     "--converter needs a value before --no-check (--converter=--no-check names a file "
     "--no-check)"},
    {"TwoFailedLists",
     {"--failed", "a.txt", "--failed0", "b.txt", "maps"},
     "give one --failed or --failed0 list"},
    {"UnknownLong", {"--jobz", "2", "a.csv"}, "unknown option --jobz"},
    {"UnknownShort", {"-x", "a.csv"}, "unknown option -x"},
    {"ShortFlagsDoNotCombine", {"-rj2", "a.csv"}, "unknown option -rj2"},
    {"FlagWithValue", {"--skip-done=yes", "a.csv"}, "--skip-done takes no value"},
};

TEST(BatchOptions, RefusesWithAOneLineReason) {
  for (const RefusedCase& refused : RefusedCases) {
    SCOPED_TRACE(refused.name);
    const ParsedOptions parsed = ParseBatchOptions(refused.arguments);
    // A refusal leaves options empty and puts the reason in error; EXPECT lets the remaining cases
    // run after a mismatch.
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.error, refused.error);
  }
}

// Each option is the whole command line here, one that would otherwise be refused with "no table
// or folder named".
TEST(BatchOptions, HelpAndVersionNeedNoPath) {
  for (const char* option : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(option);
    const ParsedOptions parsed = ParseBatchOptions({option});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_TRUE(parsed.options->help || parsed.options->version);
  }
}

// A new option has to be added to this list by hand; nothing here derives it from the parser.
TEST(BatchOptions, UsageNamesEveryOption) {
  const std::string usage = BatchUsage();
  for (const char* option : {"--jobs", "--recursive", "--skip-done", "--failed", "--failed0",
                             "--no-check", "--converter", "--checker", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace

}  // namespace outline_extrude::batch
