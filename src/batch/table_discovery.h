// Table discovery: turns the paths of the command line into the list of tables to
// convert. A folder stands for the *.csv files in it (with sub-folders when asked),
// sorted by name so that a batch runs in the same order every time; any other existing
// file is taken as a table and left for the converter to judge. Only looks at paths,
// folders and file times: no table is opened.
#pragma once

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
  std::vector<PathProblem> badPaths;       // named, but missing or neither file nor folder
  std::vector<PathProblem> unreadable;     // folders (or sub-folders) that cannot be read
  std::vector<std::string> linkedFolders;  // sub-folders reached by a link: not followed
};

// The tables named by `paths`. A table reached twice (named twice, or named and inside
// a named folder) appears once, at its first place, since two converters must never
// write the same files. Below a named folder, a symbolic link to a folder is not
// followed (which also keeps a link loop from going round): it is listed instead.
Discovery DiscoverTables(const std::vector<std::string>& paths, bool recursive);

// What makes two paths the same table: the converter writes next to the path it is
// given, so the same outputs mean the canonical folder of the path and the same file
// name. The final name is not resolved: a link to a table is a table of its own.
std::string TableIdentity(const std::string& tablePath);

// True when every output of the table exists and is newer than the table, so
// that converting it again would change nothing; false when the table is missing.
bool IsConverted(const std::string& tablePath);

// How many of the table's outputs exist.
int ExistingOutputCount(const std::string& tablePath);

}  // namespace outline_extrude::batch
