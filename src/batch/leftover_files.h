// Leftover files: what a converter killed by SIGKILL leaves behind. The converter
// removes its own temporary files when it is stopped by SIGINT, SIGTERM or SIGHUP;
// SIGKILL (a second Ctrl-C, a converter that would not stop) gives it no chance, so
// the batch removes them for it. Touches nothing but hidden files of the converter's
// temporary form for that one table's outputs.
#pragma once

#include <time.h>

#include <string>

namespace outline_extrude::batch {

// The time the file system stamps on a file made now (the coarse clock it uses), so
// that a file made after this call is never stamped earlier.
timespec FileClockNow();

// Removes the temporary files (see IsTemporaryNameOf) of the outputs of `tablePath`:
// regular files only, owned by this process's user and modified at or after `since`,
// so that a run of someone else, or an earlier run, keeps its files. Returns how many
// were removed.
int RemoveTemporaryFiles(const std::string& tablePath, const timespec& since);

}  // namespace outline_extrude::batch
