// Batch driver: runs every table named on the command line through the whole pipeline
// (read, build prisms, four mesh files, 27 views), one after another, and turns the
// first failure into the exit code. Prints nothing of its own.
#pragma once

namespace outline_extrude {

// Runs the batch and returns its 32-bit exit code: 0 on success or when no table is
// named, -1 when argc is below 1, otherwise -(stage + 100 * i) for the first stage
// (2 to 10) that failed, for the table at argument position i.
int RunOutlineExtrude(int argc, const char* const argv[]);

// The 8-bit process status for an exit code: its low byte, except that a failure
// whose low byte is 0 (such as -2304) exits with 1, so no failure reads as success.
int ExitStatusFor(int exitCode);

}  // namespace outline_extrude
