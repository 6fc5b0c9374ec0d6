// Command line: options and operands read alike for every command, with the reasons a
// command line is refused; operands anywhere (the checker, the batch) or only after the
// options (a command and its own arguments).
#include "cli/command_line.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace outline_extrude::cli {

namespace {

enum Option : std::size_t { Verbose, Jobs, List, Help };
const std::vector<OptionRule> Rules = {{"verbose", 'v'},
                                       {"jobs", 'j', OptionRule::AnyValue},
                                       {"list", 'l', OptionRule::NameValue},
                                       {"help", 'h'}};

struct LineCase {
  const char* name;
  std::vector<const char*> arguments;  // after the command's name
  OperandPlace place;
  std::vector<std::string> options;  // "SPELLING=VALUE" of each option read
  std::vector<std::string> operands;
  const char* error;
};

void PrintTo(const LineCase& lineCase, std::ostream* out) { *out << lineCase.name; }

constexpr OperandPlace Anywhere = OperandPlace::Anywhere;
constexpr OperandPlace AfterOptions = OperandPlace::AfterOptions;

const LineCase LineCases[] = {
    {"OperandsOnly", {"a.csv", "b.csv"}, Anywhere, {}, {"a.csv", "b.csv"}, ""},
    {"OptionsAmongOperands",
     {"a", "-v", "b", "--jobs", "3"},
     Anywhere,
     {"-v=", "--jobs=3"},
     {"a", "b"},
     ""},
    {"ShortValueAttached", {"-j12", "a"}, Anywhere, {"-j=12"}, {"a"}, ""},
    {"LongValueAttached", {"--jobs=2"}, Anywhere, {"--jobs=2"}, {}, ""},
    {"AnyValueMayLookLikeAnOption", {"-j", "-2"}, Anywhere, {"-j=-2"}, {}, ""},
    {"NameValueAttachedMayLookLikeAnOption", {"--list=-x"}, Anywhere, {"--list=-x"}, {}, ""},
    {"DoubleDashEndsTheOptions", {"--", "-v", "--help"}, Anywhere, {}, {"-v", "--help"}, ""},
    {"LoneDashIsAnOperand", {"-"}, Anywhere, {}, {"-"}, ""},
    {"FirstOperandEndsTheOptions",
     {"-v", "ls", "-l", "--help"},
     AfterOptions,
     {"-v="},
     {"ls", "-l", "--help"},
     ""},
    {"DoubleDashBeforeTheCommand", {"--", "-v"}, AfterOptions, {}, {"-v"}, ""},
    {"UnknownShort", {"-x", "a"}, Anywhere, {}, {}, "unknown option -x"},
    {"UnknownLong", {"a", "--frobnicate=2"}, Anywhere, {}, {"a"}, "unknown option --frobnicate"},
    {"AbbreviatedLongName", {"--verb"}, Anywhere, {}, {}, "unknown option --verb"},
    {"ShortOptionsDoNotCombine", {"-vj2"}, Anywhere, {}, {}, "unknown option -vj2"},
    {"FlagWithValue", {"--verbose=yes"}, Anywhere, {}, {}, "--verbose takes no value"},
    {"ShortValueMissing", {"a", "-j"}, Anywhere, {}, {"a"}, "-j needs a value"},
    {"LongValueMissing", {"--jobs"}, Anywhere, {}, {}, "--jobs needs a value"},
    {"EmptyValue", {"--list="}, Anywhere, {}, {}, "--list needs a value"},
    // "--list -v a": the forgotten name must not turn -v into the list.
    {"NameForgottenBeforeAnOption",
     {"--list", "-v", "a"},
     Anywhere,
     {},
     {},
     "--list needs a value before -v (--list=-v names a file -v)"},
    // The hint names the long form: "-l=-v" would name the file "=-v".
    {"NameForgottenAfterTheShortName",
     {"-l", "-v", "a"},
     Anywhere,
     {},
     {},
     "-l needs a value before -v (--list=-v names a file -v)"},
    {"UnknownOptionBeforeTheCommand", {"-x", "ls"}, AfterOptions, {}, {}, "unknown option -x"},
    {"StopsAtTheFirstRefusal", {"-v", "-x", "-y"}, Anywhere, {"-v="}, {}, "unknown option -x"},
};

class CommandLineRead : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineRead, AsGivenOrRefused) {
  const LineCase& expected = GetParam();
  std::vector<const char*> argv = {"command"};
  argv.insert(argv.end(), expected.arguments.begin(), expected.arguments.end());
  const CommandLine read =
      ReadCommandLine(static_cast<int>(argv.size()), argv.data(), Rules, expected.place);
  std::vector<std::string> options;
  for (const OptionUse& use : read.options) options.push_back(use.spelling + "=" + use.value);
  EXPECT_EQ(options, expected.options);
  EXPECT_EQ(read.operands, expected.operands);
  EXPECT_EQ(read.error, expected.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineRead, testing::ValuesIn(LineCases), NamedAfterCase());

TEST(ReadCommandLine, TellsWhichOptionWasGivenInEitherSpelling) {
  const char* const argv[] = {"command", "-h", "--help", "--verbose", "-v"};
  const CommandLine read = ReadCommandLine(5, argv, Rules, Anywhere);
  ASSERT_EQ(read.options.size(), 4u);
  EXPECT_EQ(read.options[0].option, Help);
  EXPECT_EQ(read.options[1].option, Help);
  EXPECT_EQ(read.options[2].option, Verbose);
  EXPECT_EQ(read.options[3].option, Verbose);
}

// getopt keeps its state between calls: each command line is read from its start.
TEST(ReadCommandLine, SecondCommandLineStartsAfresh) {
  const char* const first[] = {"command", "-vj"};  // refused within a cluster
  EXPECT_EQ(ReadCommandLine(2, first, Rules, Anywhere).error, "unknown option -vj");
  const char* const second[] = {"command", "-j", "4", "t.csv"};
  const CommandLine read = ReadCommandLine(4, second, Rules, Anywhere);
  EXPECT_EQ(read.error, "");
  ASSERT_EQ(read.options.size(), 1u);
  EXPECT_EQ(read.options[0].option, Jobs);
  EXPECT_EQ(read.operands, std::vector<std::string>{"t.csv"});
}

// The options read before a refused one are taken first: a value refused by the command
// is told before the reading's own refusal further on.
TEST(TakeOptions, TellsTheFirstRefusal) {
  std::vector<std::string> taken;
  const auto take = [&taken](const OptionUse& use) {
    taken.push_back(use.spelling);
    return use.option == Jobs && use.value == "0" ? "-j needs a number above 0" : "";
  };
  std::string error;
  EXPECT_EQ(TakeOptions({"a", "-v", "-j", "2", "b"}, Rules, Anywhere, take, error),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(error, "");
  EXPECT_EQ(taken, (std::vector<std::string>{"-v", "-j"}));
  EXPECT_TRUE(TakeOptions({"-j", "0", "-x"}, Rules, Anywhere, take, error).empty());
  EXPECT_EQ(error, "-j needs a number above 0");
  TakeOptions({"-j", "1", "-x"}, Rules, Anywhere, take, error);
  EXPECT_EQ(error, "unknown option -x");
}

}  // namespace

}  // namespace outline_extrude::cli
