// Child processes of the batch: the converters, the checkers and the private X server.
// Each child runs in a process group of its own (so a Ctrl-C at the terminal reaches
// only the batch, which then stops its children in order), with no signal blocked and
// every signal's action as the batch was started with it (an ignored one still ignored,
// as under nohup), standard input from /dev/null and both outputs into one file, and
// gets SIGTERM from the kernel should the batch die first. Waiting for a child that
// runs is the caller's business.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace outline_extrude::processes {

// Starts `program` (a path) with `arguments` after argv[0]; its standard output and
// error go to `outputFd`, and `inheritedFd`, when not -1, stays open in it under the
// same number. Returns the child's pid once the program runs, or -1 with errno telling
// why it could not be started: no process (EAGAIN, ENOMEM), no descriptor left (EMFILE),
// or the program's exec failed (ENOENT, EACCES, ENOEXEC...), that child already waited for.
pid_t StartChild(const std::string& program, const std::vector<std::string>& arguments,
                 int outputFd, int inheritedFd = -1);

// Sends `signalNumber` to the process group of a child of StartChild (which leads it),
// so that whatever the child started gets it too; to the child alone should the group
// be gone.
void SignalChildGroup(pid_t child, int signalNumber);

// A fresh unlinked file to hold a child's output: in the temporary folder, else in
// memory, so that no unusable $TMPDIR leaves a child's output uncaptured; -1 with errno
// set when none could be made (no descriptor left). The caller closes it.
int OpenCaptureFile();

// What the capture file holds, from its start, at most `limit` bytes.
std::string ReadCaptureFile(int fd, std::size_t limit = 64 * 1024);

// Where to run `name` from: a name with a '/' is taken as it is; otherwise the file of
// that name in `besideDirectory` (when not empty), then the first on PATH. Only
// executable regular files count; empty when there is none.
std::string FindProgram(const std::string& name, const std::string& besideDirectory);

// The folder of the running executable; empty when it cannot be told.
std::string OwnDirectory();

}  // namespace outline_extrude::processes
