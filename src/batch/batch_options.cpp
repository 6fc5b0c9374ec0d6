#include "batch/batch_options.h"

#include <cerrno>
#include <cstdlib>

namespace outline_extrude::batch {

namespace {

// A whole decimal number from 1 to 4096; none for anything else.
std::optional<int> JobCount(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (errno != 0 || value < 1 || value > 4096) return std::nullopt;
  return static_cast<int>(value);
}

// Walks the arguments; an option's value is the rest of its argument ("-j4",
// "--failed=list") or else the next argument.
class OptionReader {
 public:
  explicit OptionReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  bool AtEnd() const { return next_ >= arguments_.size(); }
  // The next argument, not taken; empty at the end.
  std::string Next() const { return AtEnd() ? "" : arguments_[next_]; }
  const std::string& Take() { return arguments_[next_++]; }

  // The value of an option, given `attached` as written after it in the same argument;
  // none when the option ends the command line, or when `isName` and the next
  // argument looks like an option.
  std::optional<std::string> Value(const std::optional<std::string>& attached, bool isName) {
    if (attached) return attached;
    if (AtEnd()) return std::nullopt;
    const std::string& next = arguments_[next_];
    if (isName && next.size() > 1 && next[0] == '-') return std::nullopt;
    return Take();
  }

 private:
  const std::vector<std::string>& arguments_;
  std::size_t next_ = 0;
};

// Splits "--name=value" into "--name" and the value, "-jN" into "-j" and "N".
std::pair<std::string, std::optional<std::string>> SplitOption(const std::string& argument) {
  if (argument.compare(0, 2, "--") == 0) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) return {argument, std::nullopt};
    return {argument.substr(0, equals), argument.substr(equals + 1)};
  }
  if (argument.size() > 2) return {argument.substr(0, 2), argument.substr(2)};
  return {argument, std::nullopt};
}

ParsedOptions Failure(const std::string& error) { return {std::nullopt, error}; }

}  // namespace

ParsedOptions ParseBatchOptions(const std::vector<std::string>& arguments) {
  BatchOptions options;
  OptionReader reader(arguments);
  bool optionsEnded = false;
  while (!reader.AtEnd()) {
    const std::string& argument = reader.Take();
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      options.paths.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const auto [name, attached] = SplitOption(argument);
    const bool takesName =
        name == "--failed" || name == "--failed0" || name == "--converter" || name == "--checker";
    const bool takesValue = takesName || name == "-j" || name == "--jobs";
    if (!takesValue && attached && name.compare(0, 2, "--") == 0) {
      return Failure(name + " takes no value");
    }
    if (!takesValue && attached) return Failure("unknown option " + argument);
    if (name == "-h" || name == "--help") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "-r" || name == "--recursive") {
      options.recursive = true;
    } else if (name == "--skip-done") {
      options.skipDone = true;
    } else if (name == "--no-check") {
      options.check = false;
    } else if (takesValue) {
      const std::optional<std::string> value = reader.Value(attached, takesName);
      if (!value && takesName && !reader.AtEnd()) {
        const std::string next = reader.Next();
        return Failure(name + " needs a value before " + next + " (" + name + "=" + next +
                       " names a file " + next + ")");
      }
      if (!value || value->empty()) return Failure(name + " needs a value");
      if (name == "-j" || name == "--jobs") {
        const std::optional<int> jobs = JobCount(*value);
        if (!jobs) return Failure(name + " needs a number from 1 to 4096, not '" + *value + "'");
        options.jobs = *jobs;
      } else if (name == "--failed" || name == "--failed0") {
        if (!options.failedList.path.empty()) return Failure("give one --failed or --failed0 list");
        options.failedList = {*value, name == "--failed0"};
      } else if (name == "--converter") {
        options.converter = *value;
      } else {
        options.checker = *value;
      }
    } else {
      return Failure("unknown option " + argument);
    }
  }
  if (options.paths.empty() && !options.help && !options.version) {
    return Failure("no table or folder named");
  }
  return {options, ""};
}

std::string BatchUsage() {
  return "usage: outline-extrude-batch [OPTIONS] PATH...\n"
         "Converts every table named, and every *.csv table in every folder named, with\n"
         "one outline-extrude process per table.\n"
         "\n"
         "  -j, --jobs N          convert N tables at once (default: one per core)\n"
         "  -r, --recursive       look for tables in sub-folders too\n"
         "      --skip-done       skip tables whose 58 outputs are newer than the table\n"
         "      --failed FILE     write the paths of the failed tables to FILE, one a line\n"
         "      --failed0 FILE    the same, each path ended by a NUL byte (for xargs -0)\n"
         "      --no-check        do not run outline-extrude-check on the tables\n"
         "      --converter PROG  convert with PROG instead of outline-extrude\n"
         "      --checker PROG    check with PROG instead of outline-extrude-check\n"
         "  -h, --help            print this help and exit\n"
         "      --version         print the version and exit\n"
         "\n"
         "Exit status: 0 when every table was converted or skipped, 1 when any failed,\n"
         "2 for a usage error or a failed write to standard output, 129, 130 or 143 when\n"
         "stopped by SIGHUP, SIGINT or SIGTERM.\n";
}

}  // namespace outline_extrude::batch
