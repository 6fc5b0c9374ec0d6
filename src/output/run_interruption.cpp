#include "output/run_interruption.h"

#include "names/printable_text.h"

#include <X11/Xlib.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace outline_extrude {

namespace {

constexpr int HandledSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int HandledSignalCount = sizeof HandledSignals / sizeof HandledSignals[0];

// What the handlers read. Written only with the handled signals blocked (the file) or
// outside any handler (the rest); the flags are set after the text they guard.
char pendingFile[PATH_MAX];
char pendingOutput[PATH_MAX];  // escaped for the message, or empty when too long
volatile sig_atomic_t hasPendingFile = 0;

enum PictureKind { NoPicture = -1, JpegPicture = 0, PngPicture = 1 };
volatile sig_atomic_t pictureKind = NoPicture;
int displayLossStatus[2] = {0, 0};

// The handlers in place before the guard, restored after it.
struct sigaction earlierActions[HandledSignalCount];
struct sigaction earlierFileSizeAction;
XIOErrorHandler earlierDisplayHandler = nullptr;

// Copies `text` into `buffer` when it fits; false otherwise.
bool CopyIfFits(const std::string& text, char (&buffer)[PATH_MAX]) {
  if (text.size() >= sizeof buffer) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

void RemovePendingFile() {
  if (hasPendingFile) unlink(pendingFile);
}

void WriteToStandardError(const char* text) {
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// Async-signal-safe: removes the temporary file, then lets the signal end the process
// as it would have (it is delivered again once this handler returns).
extern "C" void EndOnSignal(int signalNumber) {
  RemovePendingFile();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// Xlib calls this when a display connection breaks. During a picture the run ends as
// that picture failing; otherwise the connection just stays broken (DisplayConnection
// keeps Xlib from ending the process) and the next picture fails to open its display.
extern "C" int EndOnLostDisplay(Display*) {
  const int kind = pictureKind;
  if (kind == NoPicture) return 0;
  RemovePendingFile();
  WriteToStandardError(program_invocation_short_name);
  WriteToStandardError(": ");
  WriteToStandardError(hasPendingFile && pendingOutput[0] != '\0' ? pendingOutput : "a picture");
  WriteToStandardError(": the X display went away while the picture was rendered\n");
  const int status = displayLossStatus[kind];
  _exit(status != 0 ? status : 1);  // a failure never reads as success
}

}  // namespace

RunInterruptionGuard::RunInterruptionGuard() {
  struct sigaction action {};
  action.sa_handler = EndOnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : HandledSignals) sigaddset(&action.sa_mask, signalNumber);
  for (int i = 0; i < HandledSignalCount; ++i) {
    sigaction(HandledSignals[i], nullptr, &earlierActions[i]);
    // A signal ignored when the program started (nohup, a background job of a
    // non-interactive shell) stays ignored.
    if (earlierActions[i].sa_handler != SIG_IGN) sigaction(HandledSignals[i], &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &earlierFileSizeAction);
  earlierDisplayHandler = XSetIOErrorHandler(EndOnLostDisplay);
}

RunInterruptionGuard::~RunInterruptionGuard() {
  XSetIOErrorHandler(earlierDisplayHandler);
  sigaction(SIGXFSZ, &earlierFileSizeAction, nullptr);
  for (int i = 0; i < HandledSignalCount; ++i) {
    sigaction(HandledSignals[i], &earlierActions[i], nullptr);
  }
  displayLossStatus[JpegPicture] = displayLossStatus[PngPicture] = 0;
}

void SetPendingTemporaryFile(const std::string& path, const std::string& outputName) {
  hasPendingFile = 0;
  // Escaped here, since the handler that prints it can call nothing that allocates.
  if (!CopyIfFits(PrintableText(outputName), pendingOutput)) pendingOutput[0] = '\0';
  hasPendingFile = CopyIfFits(path, pendingFile);
}

void ClearPendingTemporaryFile() { hasPendingFile = 0; }

BlockedInterruptions::BlockedInterruptions() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signalNumber : HandledSignals) sigaddset(&blocked, signalNumber);
  sigprocmask(SIG_BLOCK, &blocked, &saved_);
}

BlockedInterruptions::~BlockedInterruptions() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

void SetDisplayLossStatuses(int duringJpeg, int duringPng) {
  displayLossStatus[JpegPicture] = duringJpeg;
  displayLossStatus[PngPicture] = duringPng;
}

PictureInProgress::PictureInProgress(bool isPng) { pictureKind = isPng ? PngPicture : JpegPicture; }

PictureInProgress::~PictureInProgress() { pictureKind = NoPicture; }

}  // namespace outline_extrude
