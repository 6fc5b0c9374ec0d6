// Leftover files: what a converter killed by SIGKILL leaves behind. The converter
// removes its own temporary files when it is stopped by SIGINT, SIGTERM or SIGHUP;
// SIGKILL (a second Ctrl-C) gives it no chance, so the batch removes them for it: the
// hidden files of the converter's temporary form for that one table's outputs, beside
// them and in the temporary folder where an output is overwritten in place. A file that
// any process still has open belongs to a run that goes on, and stays; so does one made
// before the converter started, or by another user. Touches nothing else.
#pragma once

#include <time.h>

#include <string>

namespace outline_extrude::batch {

// The time the file system stamps on a file made now (the coarse clock it uses), so
// that a file made after this call is never stamped earlier.
timespec FileClockNow();

// Removes the temporary files (see IsTemporaryNameOf) of the outputs of `tablePath` in
// its folder and in the folder an output is written elsewhere in ($TMPDIR, else /tmp):
// regular files only, owned by this process's user, changed (ctime) at or after `since`,
// and open in no process this one can see in /proc. Returns how many were removed.
int RemoveTemporaryFiles(const std::string& tablePath, const timespec& since);

}  // namespace outline_extrude::batch
