// Table discovery: turns the paths of the command line into the list of tables to
// convert. A folder stands for the *.csv files in it (with sub-folders when asked),
// sorted by name so that a batch runs in the same order every time; any other existing
// file is taken as a table and left for the converter to judge. Only looks at paths,
// folders and file times: no table is opened.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace outline_extrude::batch {

// A path that could not be used, and why in a few words ("no such file or directory").
struct PathProblem {
  std::string path;
  std::string reason;
};

struct Discovery {
  std::vector<std::string> tables;         // in command-line order, each folder's sorted
  std::vector<PathProblem> badPaths;       // missing, or neither file nor folder (named),
                                           // or a *.csv in a folder that is no regular file
  std::vector<PathProblem> unreadable;     // folders (or sub-folders) that cannot be read
  std::vector<std::string> linkedFolders;  // sub-folders reached by a link: not followed
};

// The tables named by `paths`. A table reached twice (named twice, or named and inside
// a named folder) appears once, at its first place, since two converters must never
// write the same files. Below a named folder, a symbolic link to a folder is not
// followed (which also keeps a link loop from going round): it is listed instead. A
// *.csv entry of a folder that is neither a regular file nor a folder (a dangling link,
// a named pipe, a device, a link loop) is a bad path as a named one would be. Ends early,
// with what it found so far, once `stopRequested` (when given) returns true.
Discovery DiscoverTables(const std::vector<std::string>& paths, bool recursive,
                         const std::function<bool()>& stopRequested = {});

// What makes two paths the same table: the converter writes next to the path it is
// given, so the same outputs mean the canonical folder of the path and the same file
// name. The final name is not resolved: a link to a table is a table of its own.
std::string TableIdentity(const std::string& tablePath);

// Whether converting the table again would change nothing (for --skip-done).
enum class ConversionState {
  Done,          // every output a regular file changed after the table's mtime and ctime
  NotDone,       // an output missing, older or no regular file, or the table missing
  FutureOutput,  // an output dated later than now: the clock was out of step, so the
                 // dates tell nothing
};

// The table's ConversionState. The table's ctime counts as well as its mtime, since
// copies that keep dates (cp -p, rsync -a, tar) and a rename (mv) set the mtime back but
// not the ctime. For FutureOutput, `futureOutput` names the output.
ConversionState ConversionStateOf(const std::string& tablePath, std::string& futureOutput);

// How many of the table's outputs exist.
int ExistingOutputCount(const std::string& tablePath);

}  // namespace outline_extrude::batch
