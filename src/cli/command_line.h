// Command line: the options of the companion commands, read with getopt_long (glibc)
// and refused with the project's own one-line reasons instead of getopt's messages.
// Every command reads its options alike: a long option by its whole name only, as
// "--name", "--name=VALUE" or "--name VALUE"; a short one as "-x", "-xVALUE" or
// "-x VALUE", never several in one argument ("-rj2" is refused); "--" ends the options;
// a lone "-" is an operand. Knows nothing of what an option means or of its values.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace outline_extrude::cli {

// One option a command takes.
struct OptionRule {
  enum Value : unsigned char {
    NoValue,
    AnyValue,   // "-j -2" takes "-2"
    NameValue,  // a file or program name: as the next argument it may not look like an
                // option, lest a forgotten name take the next option ("--failed=-x" may)
  };
  const char* longName;  // without "--"; null for none
  char shortName;        // 0 for none
  Value value = NoValue;
};

// Where a command's operands stand.
enum class OperandPlace {
  Anywhere,      // options and operands mix
  AfterOptions,  // the first operand ends the options: a command and its own arguments
};

// One option as given.
struct OptionUse {
  std::size_t option;    // its index among the command's rules
  std::string spelling;  // as written, without a value: "-j", "--jobs"
  std::string value;     // empty for an option without one
};

// The command line read.
struct CommandLine {
  std::vector<OptionUse> options;     // in command-line order
  std::vector<std::string> operands;  // in command-line order
  std::string error;  // why the command line is refused, one line ("unknown option -x",
                      // "--jobs needs a value"); empty when it is not
};

// Reads argv[1] to argv[argc - 1] against `rules`, stopping at the first refusal.
// An empty value ("--failed=") is refused as a missing one.
CommandLine ReadCommandLine(int argc, const char* const argv[],
                            const std::vector<OptionRule>& rules, OperandPlace place);

// Reads `arguments` (those after the command's name) as ReadCommandLine does and hands
// each option read to `take`, in command-line order; `take` returns the reason the
// option's value is refused, or empty. The options read stand before a refused one, so
// the first refusal is told: `take`'s, else the reading's, in `error`. Returns the
// operands (none once refused).
std::vector<std::string> TakeOptions(const std::vector<std::string>& arguments,
                                     const std::vector<OptionRule>& rules, OperandPlace place,
                                     const std::function<std::string(const OptionUse&)>& take,
                                     std::string& error);

}  // namespace outline_extrude::cli
