#include "cli/command_line.h"

#include <getopt.h>

#include <string_view>

namespace outline_extrude::cli {
namespace {

// getopt_long's code of a long option: past every character.
constexpr int LongOptionBase = 256;

// The optstring: "-" (operands returned in place) or "+" (the first one ends the
// options), ":" (a missing value is told apart), then the short options.
std::string ShortOptions(const std::vector<OptionRule>& rules, OperandPlace place) {
  std::string optstring = place == OperandPlace::Anywhere ? "-:" : "+:";
  for (const OptionRule& rule : rules) {
    if (rule.shortName == 0) continue;
    optstring += rule.shortName;
    if (rule.value != OptionRule::NoValue) optstring += ':';
  }
  return optstring;
}

std::vector<option> LongOptions(const std::vector<OptionRule>& rules) {
  std::vector<option> options;
  for (std::size_t k = 0; k < rules.size(); ++k) {
    if (!rules[k].longName) continue;
    const int hasArgument = rules[k].value == OptionRule::NoValue ? no_argument : required_argument;
    options.push_back(
        {rules[k].longName, hasArgument, nullptr, LongOptionBase + static_cast<int>(k)});
  }
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

// The index of the rule of the long option `name` ("--name"); rules.size() for none.
std::size_t LongRule(const std::vector<OptionRule>& rules, std::string_view name) {
  for (std::size_t k = 0; k < rules.size(); ++k) {
    if (rules[k].longName && name == rules[k].longName) return k;
  }
  return rules.size();
}

// The index of the rule of the short option `shortName` ("-x"); rules.size() for none.
std::size_t ShortRule(const std::vector<OptionRule>& rules, int shortName) {
  for (std::size_t k = 0; k < rules.size(); ++k) {
    if (rules[k].shortName != 0 && rules[k].shortName == shortName) return k;
  }
  return rules.size();
}

// Reads one option after getopt_long has: `argument` is the argument it came from.
// getopt's verdict is checked again, since it takes an abbreviated long name, short
// options run together and a name value that looks like an option.
class OptionReading {
 public:
  OptionReading(const std::vector<OptionRule>& rules, std::string_view argument)
      : rules_(rules), argument_(argument) {}

  // Fills `use`, or returns the reason the option is refused. `code` is what
  // getopt_long returned, `value` its optarg (null when none was left).
  std::string Read(int code, const char* value, OptionUse& use) const {
    const bool isLong = argument_.size() > 2 && argument_.substr(0, 2) == "--";
    return isLong ? ReadLong(value, use) : ReadShort(code, value, use);
  }

 private:
  std::string ReadLong(const char* value, OptionUse& use) const {
    const std::size_t equals = argument_.find('=');
    const std::string_view name =
        argument_.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
    const std::string spelling = "--" + std::string(name);
    use.option = LongRule(rules_, name);
    if (use.option == rules_.size()) return "unknown option " + spelling;
    const bool attached = equals != std::string_view::npos;
    if (rules_[use.option].value == OptionRule::NoValue) {
      return attached ? spelling + " takes no value" : Accept(spelling, "", use);
    }
    return ReadValue(spelling, value, attached, use);
  }

  std::string ReadShort(int code, const char* value, OptionUse& use) const {
    const int shortName = code == '?' || code == ':' ? optopt : code;
    use.option = ShortRule(rules_, shortName);
    if (use.option == rules_.size()) return "unknown option " + std::string(argument_);
    const std::string spelling = {'-', static_cast<char>(shortName)};
    if (rules_[use.option].value == OptionRule::NoValue) {
      // Only "-x" alone: "-rj2" reads as no option at all.
      return argument_ == spelling ? Accept(spelling, "", use)
                                   : "unknown option " + std::string(argument_);
    }
    // First in its argument: a value option takes the rest of it.
    return ReadValue(spelling, value, argument_.size() > 2, use);
  }

  // An option that takes a value: `value` is null when none was left.
  std::string ReadValue(const std::string& spelling, const char* value, bool attached,
                        OptionUse& use) const {
    if (!value || *value == '\0') return spelling + " needs a value";
    const std::string_view text = value;
    if (!attached && rules_[use.option].value == OptionRule::NameValue && text.size() > 1 &&
        text[0] == '-') {
      const std::string option(text);
      return spelling + " needs a value before " + option + " (" + AttachedForm(use, option) +
             " names a file " + option + ")";
    }
    return Accept(spelling, std::string(text), use);
  }

  // The option with `value` in its own argument: "--name=VALUE", or "-xVALUE" for an
  // option without a long name.
  std::string AttachedForm(const OptionUse& use, const std::string& value) const {
    const OptionRule& rule = rules_[use.option];
    if (rule.longName) return std::string("--") + rule.longName + "=" + value;
    return std::string{'-', rule.shortName} + value;
  }

  static std::string Accept(const std::string& spelling, std::string value, OptionUse& use) {
    use.spelling = spelling;
    use.value = std::move(value);
    return "";
  }

  const std::vector<OptionRule>& rules_;
  std::string_view argument_;
};

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const argv[],
                            const std::vector<OptionRule>& rules, OperandPlace place) {
  CommandLine commandLine;
  // getopt_long takes the array as writable: a copy of the pointers, never the strings.
  std::vector<char*> arguments;
  for (int k = 0; k < argc; ++k) arguments.push_back(const_cast<char*>(argv[k]));
  arguments.push_back(nullptr);
  const std::string optstring = ShortOptions(rules, place);
  const std::vector<option> longOptions = LongOptions(rules);
  opterr = 0;  // the reasons are ours
  optind = 0;  // a fresh start, also for a second command line in one process
  for (;;) {
    const int at = optind == 0 ? 1 : optind;  // the argument getopt_long reads next
    const int code =
        getopt_long(argc, arguments.data(), optstring.c_str(), longOptions.data(), nullptr);
    if (code == -1) break;
    if (code == 1) {  // an operand where it stands
      commandLine.operands.emplace_back(optarg);
      continue;
    }
    OptionUse use{};
    const OptionReading reading(rules, argv[at]);
    // A refused option's optarg means nothing.
    commandLine.error = reading.Read(code, code == '?' || code == ':' ? nullptr : optarg, use);
    if (!commandLine.error.empty()) return commandLine;
    commandLine.options.push_back(std::move(use));
  }
  for (int k = optind; k < argc; ++k) commandLine.operands.emplace_back(argv[k]);
  return commandLine;
}

std::vector<std::string> TakeOptions(const std::vector<std::string>& arguments,
                                     const std::vector<OptionRule>& rules, OperandPlace place,
                                     const std::function<std::string(const OptionUse&)>& take,
                                     std::string& error) {
  std::vector<const char*> argv = {""};  // the command's name: getopt_long prints nothing
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  CommandLine commandLine =
      ReadCommandLine(static_cast<int>(argv.size()), argv.data(), rules, place);
  for (const OptionUse& use : commandLine.options) {
    error = take(use);
    if (!error.empty()) return {};
  }
  error = commandLine.error;
  if (!error.empty()) return {};
  return std::move(commandLine.operands);
}

}  // namespace outline_extrude::cli
