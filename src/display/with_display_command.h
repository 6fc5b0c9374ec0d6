// The outline-extrude-with-display command: runs a command with an X display that can
// render. With a usable $DISPLAY (it opens and has OpenGL) it becomes the command
// (exec); otherwise it starts a private Xvfb (private_display.h), runs the command on it
// in a session of its own, passes SIGHUP, SIGINT, SIGQUIT and SIGTERM on to it, stops
// it with itself on Ctrl-Z, waits for it and stops Xvfb. Either way the command gets a
// shader cache it can write (shader_cache.h). Decides the exit status; prints nothing but
// its own one-line messages and its usage.
#pragma once

namespace outline_extrude::display {

constexpr int XvfbFailedStatus = 1;  // no Xvfb could be started

// Runs the command and returns its exit status: the command's, 128 + N when signal N
// ended it (or came while Xvfb started), XvfbFailedStatus, 2 for a usage error, 126 or
// 127 when the command cannot be run.
int RunWithDisplay(int argc, const char* const argv[]);

}  // namespace outline_extrude::display
