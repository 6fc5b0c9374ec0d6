// Failed list: the file that --failed (one path a line) or --failed0 (each path ended
// by a NUL byte, for xargs -0) fills with the paths of the tables that failed, for a
// rerun. Checked before the first table, so that a mistaken name costs no batch, never
// replaces a table and cannot hold the batch in open(); written in one go at the end,
// through a temporary file in its folder renamed over it, so that the name holds either
// the earlier list or the whole new one. Knows nothing of why a table failed.
#pragma once

#include <string>
#include <vector>

namespace outline_extrude::batch {

struct FailedList {
  std::string path;           // as given; empty: no list
  bool nulSeparated = false;  // --failed0
};

// The option that named the list: "--failed" or "--failed0".
std::string FailedListOption(const FailedList& list);

// Why `list` cannot be the list of a batch of `tables` named by `paths`, in a few
// words; empty when it can. Refused: a name ending in .csv, one of the tables or paths
// (the same file, or the same name), an output of one of the tables or the temporary
// name of one, anything but a regular file (a named pipe, a device, a folder), a file
// this process cannot open for writing, a folder in which it cannot create the list's
// temporary file (tried: made, then removed).
std::string FailedListProblem(const FailedList& list, const std::vector<std::string>& tables,
                              const std::vector<std::string>& paths);

// True when `name` can stand in the list: one a line, a name holding a newline cannot.
bool FitsFailedList(const FailedList& list, const std::string& name);

// Writes `names` (each one that fits) as the list, a relative name starting with '-'
// as "./-name" so that no command reading the list takes it for an option; false with
// the reason in `error` ("no space left on device"), the earlier list then left as it
// was and no temporary file left behind.
bool WriteFailedList(const FailedList& list, const std::vector<std::string>& names,
                     std::string& error);

}  // namespace outline_extrude::batch
