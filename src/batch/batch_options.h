// Batch options: reads the command line of outline-extrude-batch into settings. Knows
// the options and their values only: paths are not looked at and no program is found.
#pragma once

#include "batch/failed_list.h"

#include <optional>
#include <string>
#include <vector>

namespace outline_extrude::batch {

struct BatchOptions {
  std::vector<std::string> paths;  // tables and folders, in command-line order
  int jobs = 0;                    // tables converted at once; 0: one per core
  bool recursive = false;          // -r: folders include their sub-folders
  bool skipDone = false;           // --skip-done
  bool check = true;               // --no-check turns the table check off
  bool strict = false;             // --strict: a table the check warns about is not converted
  std::string reportFolder;        // --report DIR; empty: no report page
  FailedList failedList;           // --failed FILE or --failed0 FILE
  std::string converter;           // --converter PROGRAM; empty: look for it
  std::string checker;             // --checker PROGRAM; empty: look for it
  bool help = false;
  bool version = false;
};

// The options, or the one-line reason they are not usable ("-j needs a number from 1
// to 4096, not '0'"), read as every command reads its options (cli/command_line.h):
// options and paths may mix; "--" ends the options. With --help or --version no path
// is needed. A file or program name given as the next argument may not start with '-'
// (a forgotten name would take the next option); "--failed=-x" names the file -x.
struct ParsedOptions {
  std::optional<BatchOptions> options;
  std::string error;
};
ParsedOptions ParseBatchOptions(const std::vector<std::string>& arguments);

// The usage text of --help, ending in a newline.
std::string BatchUsage();

}  // namespace outline_extrude::batch
