// Job runner: converts the tables, a few at a time, each by its own converter process,
// the table check (when a checker is given) running just before. Reacts to SIGCHLD,
// SIGINT, SIGTERM and SIGHUP through a signalfd (BatchSignals), so nothing runs in a
// signal handler. On a stop signal, or when the caller asks, no new table starts and
// the running converters get SIGTERM (a second signal, or a converter still running
// after StopGraceSeconds, gets SIGKILL, and the batch then removes that converter's
// temporary files); the runner returns once every child has been waited for. Prints
// nothing: finished tables go to a callback.
#pragma once

#include "batch/report_lines.h"

#include <signal.h>

#include <functional>
#include <string>
#include <vector>

constexpr double StopGraceSeconds = 10;

// The signals of a running batch: SIGINT, SIGTERM and SIGHUP stop it, each unless it
// was ignored when the batch started (nohup, a background job): an ignored one stays
// ignored, by the batch and by its converters. They and SIGCHLD are blocked and read
// from Fd(); the signal mask the batch had comes back with Restore() or on destruction.
class BatchSignals {
 public:
  BatchSignals();
  ~BatchSignals() { Restore(); }
  BatchSignals(const BatchSignals&) = delete;
  BatchSignals& operator=(const BatchSignals&) = delete;

  // False when the signals could not be set up (nothing is blocked then).
  bool IsReady() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  // Gives the previous mask back; a stop signal that came since the runner last read
  // is taken instead of delivered, and returned (0: none).
  int Restore();

 private:
  int fd_ = -1;
  sigset_t previous_{};
};

// True for the signals that stop a batch: SIGINT, SIGTERM, SIGHUP.
bool IsStopSignal(int signalNumber);

// Waits until `fd` can take more output (or a write to it would fail at once); false
// when a stop signal, blocked by BatchSignals, comes first. A report nobody reads must
// not keep the batch from hearing Ctrl-C.
bool WaitForRoom(int fd);

struct RunSettings {
  std::string converter;  // path of outline-extrude
  std::string checker;    // path of outline-extrude-check; empty: no check
  int jobs = 1;           // converters at once
  bool tick = false;      // call onTick about once a second
};

struct RunCallbacks {
  // A converter ended; returning false stops the batch as a stop signal would.
  std::function<bool(const TableOutcome&)> onFinished;
  std::function<void()> onTick;
};

struct RunResult {
  int interruptSignal = 0;  // the stop signal when one stopped the batch, else 0
  int notStarted = 0;       // tables never given to a converter
};

// Converts `tables` in order, at most settings.jobs at once, reading signals from
// `signalFd` (BatchSignals::Fd).
RunResult RunJobs(const std::vector<std::string>& tables, const RunSettings& settings, int signalFd,
                  const RunCallbacks& callbacks);

// The number of processors this process may run on (at least 1).
int ProcessorCount();
