// Failure reports: the few messages the program prints of its own, each one plain line
// on standard error that names the file and what failed. They are for faults that the
// library cannot report itself (no display, a cut or refused output, out of memory). Also
// how the library's own messages look: plain text unless standard error is a terminal.
#pragma once

#include <new>
#include <string>

namespace outline_extrude {

// Prints "PROGRAM: SUBJECT: WHAT" and a line end on standard error, PROGRAM the running
// command's name ("outline-extrude"), with control characters in SUBJECT and WHAT escaped
// as \xNN (printable_text.h).
void ReportFailure(const std::string& subject, const std::string& what);

// Makes the library's own messages plain lines, without colour codes, unless standard error
// is a terminal: the library colours them whenever $TERM names a colour terminal, even when
// they go to a file or a pipe. Call it before the first library message.
void PlainLibraryMessagesUnlessTerminal();

// Runs `stage` and returns its result; running out of memory in it (std::bad_alloc,
// also thrown where the library's arrays fail to grow) makes it false, with the message
// "SUBJECT: out of memory", instead of ending the process.
template <typename Stage>
bool WithinMemory(const std::string& subject, Stage&& stage) {
  try {
    return stage();
  } catch (const std::bad_alloc&) {
    ReportFailure(subject, "out of memory");
    return false;
  }
}

}  // namespace outline_extrude
