// Table discovery: turns the paths of the command line into the list of tables to
// convert. A folder stands for the *.csv files in it (with sub-folders when asked),
// sorted by name so that a batch runs in the same order every time; any other path
// is taken as a table and left for the converter to judge. Only reads folders and
// file times: no table is opened.
#pragma once

#include <string>
#include <vector>

// The tables named by `paths`, in command-line order, each folder's tables sorted
// by path. A table reached twice (named twice, or named and inside a named folder)
// appears once, at its first place, since two converters must never write the same
// files. Folders that cannot be read are skipped with their paths in `unreadable`.
std::vector<std::string> DiscoverTables(const std::vector<std::string>& paths, bool recursive,
                                        std::vector<std::string>& unreadable);

// True when every output of the table exists and is newer than the table, so
// that converting it again would change nothing; false when the table is missing.
bool IsConverted(const std::string& tablePath);

// How many of the table's outputs exist.
int ExistingOutputCount(const std::string& tablePath);
