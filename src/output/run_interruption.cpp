#include "output/run_interruption.h"

#include "names/printable_text.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace outline_extrude {

namespace {

// The signals whose default action ends the process and that no fault of the program
// raises, besides the real-time ones (HandledSignals adds those).
constexpr int EndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1,   SIGUSR2, SIGPIPE, SIGALRM,
                                 SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};

sigset_t HandledSignals() {
  sigset_t handled;
  sigemptyset(&handled);
  for (const int signalNumber : EndingSignals) sigaddset(&handled, signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
    sigaddset(&handled, signalNumber);
  }
  return handled;
}

// An entry that an interruption removes: `name` in the folder open as `folder`.
struct PendingEntry {
  int folder;
  char name[NAME_MAX + 1];
  int removeFlags;  // AT_REMOVEDIR for a folder
  volatile sig_atomic_t isSet;
};

// The pending entries, in the order the handlers remove them: a folder after its link.
enum PendingSlot { TemporaryFileSlot, PrivateLinkSlot, PrivateFolderSlot, PendingSlotCount };

// What the handlers read. Written only with the handled signals blocked (the entries) or
// outside any handler (the rest); the flags are set after the text they guard.
PendingEntry pendingEntries[PendingSlotCount];
char pendingOutput[PATH_MAX];  // escaped for the message, or empty when too long

enum PictureKind { NoPicture = -1, JpegPicture = 0, PngPicture = 1 };
volatile sig_atomic_t pictureKind = NoPicture;
int displayLossStatus[2] = {0, 0};

// The handlers in place before the guard, restored after it.
struct sigaction earlierActions[NSIG];
struct sigaction earlierFileSizeAction;
XIOErrorHandler earlierDisplayHandler = nullptr;

// Copies `text` into `buffer` when it fits; false otherwise.
template <std::size_t Size>
bool CopyIfFits(const std::string& text, char (&buffer)[Size]) {
  if (text.size() >= Size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

void SetPendingEntry(PendingSlot slot, int folder, const std::string& name, int removeFlags) {
  PendingEntry& entry = pendingEntries[slot];
  entry.isSet = 0;
  entry.folder = folder;
  entry.removeFlags = removeFlags;
  entry.isSet = CopyIfFits(name, entry.name);
}

void RemovePendingEntries() {
  for (const PendingEntry& entry : pendingEntries) {
    if (entry.isSet) unlinkat(entry.folder, entry.name, entry.removeFlags);
  }
}

void WriteToStandardError(const char* text) {
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// Async-signal-safe: removes the temporary file, then lets the signal end the process
// as it would have (it is delivered again once this handler returns).
extern "C" void EndOnSignal(int signalNumber) {
  RemovePendingEntries();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// Xlib calls this when a display connection breaks. During a picture the run ends as
// that picture failing; otherwise the connection just stays broken (DisplayConnection
// keeps Xlib from ending the process) and the next picture fails to open its display.
extern "C" int EndOnLostDisplay(Display*) {
  const int kind = pictureKind;
  if (kind == NoPicture) return 0;
  RemovePendingEntries();
  WriteToStandardError(program_invocation_short_name);
  WriteToStandardError(": ");
  const bool named = pendingEntries[TemporaryFileSlot].isSet && pendingOutput[0] != '\0';
  WriteToStandardError(named ? pendingOutput : "a picture");
  WriteToStandardError(": the X display went away while the picture was rendered\n");
  const int status = displayLossStatus[kind];
  _exit(status != 0 ? status : 1);  // a failure never reads as success
}

}  // namespace

RunInterruptionGuard::RunInterruptionGuard() {
  const sigset_t handled = HandledSignals();
  struct sigaction action {};
  action.sa_handler = EndOnSignal;
  action.sa_mask = handled;
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    if (sigismember(&handled, signalNumber) != 1) continue;
    sigaction(signalNumber, nullptr, &earlierActions[signalNumber]);
    // A signal ignored when the program started (nohup, a background job of a
    // non-interactive shell) stays ignored.
    if (earlierActions[signalNumber].sa_handler != SIG_IGN) {
      sigaction(signalNumber, &action, nullptr);
    }
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &earlierFileSizeAction);
  earlierDisplayHandler = XSetIOErrorHandler(EndOnLostDisplay);
}

RunInterruptionGuard::~RunInterruptionGuard() {
  XSetIOErrorHandler(earlierDisplayHandler);
  sigaction(SIGXFSZ, &earlierFileSizeAction, nullptr);
  const sigset_t handled = HandledSignals();
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    if (sigismember(&handled, signalNumber) == 1) {
      sigaction(signalNumber, &earlierActions[signalNumber], nullptr);
    }
  }
  displayLossStatus[JpegPicture] = displayLossStatus[PngPicture] = 0;
}

void SetPendingTemporaryFile(int folderFd, const std::string& fileName,
                             const std::string& outputName) {
  pendingEntries[TemporaryFileSlot].isSet = 0;
  // Escaped here, since the handler that prints it can call nothing that allocates.
  if (!CopyIfFits(PrintableText(outputName), pendingOutput)) pendingOutput[0] = '\0';
  SetPendingEntry(TemporaryFileSlot, folderFd, fileName, 0);
}

void ClearPendingTemporaryFile() { pendingEntries[TemporaryFileSlot].isSet = 0; }

void SetPendingPrivateLink(int parentFd, const std::string& folderName, int folderFd,
                           const std::string& linkName) {
  SetPendingEntry(PrivateLinkSlot, folderFd, linkName, 0);
  SetPendingEntry(PrivateFolderSlot, parentFd, folderName, AT_REMOVEDIR);
}

void ClearPendingPrivateLink() {
  pendingEntries[PrivateLinkSlot].isSet = 0;
  pendingEntries[PrivateFolderSlot].isSet = 0;
}

BlockedInterruptions::BlockedInterruptions() {
  const sigset_t blocked = HandledSignals();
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
