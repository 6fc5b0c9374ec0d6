// Command session: runs the one command, either in place of this process (exec) or in
// a session of its own, so that a signal meant for the whole terminal or process group
// (a Ctrl-C, a hangup) does not reach it directly, passing each stop signal on to it
// once, stopping it with this process on Ctrl-Z, and waiting for its end. The command keeps this
// process's standard input, output and error and its signal dispositions (an ignored signal stays
// ignored). Knows nothing of displays.
#pragma once

#include "processes/stop_signals.h"

#include <string>
#include <vector>

namespace outline_extrude::display {

// The statuses of a command that cannot be run, as shells give them.
constexpr int CommandNotFoundStatus = 127;
constexpr int CommandNotRunStatus = 126;

// Becomes `command` (its first word looked up on PATH), as a shell's exec does; returns
// only when it cannot be run, with a one-line message: 127 (not found) or 126.
int ExecCommand(const std::vector<std::string>& command);

// Runs `command` (its first word looked up on PATH) in a new session while `signals`
// holds the stop signals, passing every stop signal read from it on to the command's
// process group (to the command itself before it has made its session). A SIGTSTP read
// from it (see StopSignals::TakeSuspend) stops the command, then this process, and
// both go on together. Returns the command's exit status, or 128 + the signal that
// ended it; 127 (not found) or 126 (any other failure), with a one-line message, when it
// cannot be run.
int RunInSession(const std::vector<std::string>& command, const processes::StopSignals& signals);

}  // namespace outline_extrude::display
