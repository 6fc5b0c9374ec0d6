// Job runner: converts the tables, a few at a time, each by its own converter process,
// the table check (when a checker is given) running just before. Reacts to SIGCHLD,
// SIGINT, SIGTERM and SIGHUP through a signalfd (stop_signals.h), so nothing runs in a
// signal handler. On a stop signal, or when the caller asks, no new table starts and
// the running converters get SIGTERM (a second signal, or a converter still running
// after StopGraceSeconds, gets SIGKILL, and the batch then removes that converter's
// temporary files); the runner returns once every child has been waited for. Prints
// nothing: finished tables go to a callback.
#pragma once

#include "batch/report_lines.h"
#include "processes/stop_signals.h"

#include <functional>
#include <string>
#include <vector>

namespace outline_extrude::batch {

constexpr double StopGraceSeconds = 10;

// Waits until `fd` can take more output (or a write to it would fail at once); false
// when one of the stop signals, blocked by `signals`, comes first. A report nobody reads must
// not keep the batch from hearing Ctrl-C.
bool WaitForRoom(int fd, const processes::StopSignals& signals);

struct RunSettings {
  std::string converter;  // path of outline-extrude
  std::string checker;    // path of outline-extrude-check; empty: no check
  int jobs = 1;           // converters at once
  bool strict = false;    // a table the check warns about is refused, not converted
  bool tick = false;      // call onTick about once a second
};

struct RunCallbacks {
  // A converter ended; returning false stops the batch as a stop signal would.
  std::function<bool(const TableOutcome&)> onFinished;
  std::function<void()> onTick;
  std::function<void(const std::string& table)> onStarted;
};

struct RunResult {
  int interruptSignal = 0;  // the stop signal when one stopped the batch, else 0
  int notStarted = 0;       // tables never given to a converter
};

// Converts `tables` in order, at most settings.jobs at once, reading the batch's stop
// signals and SIGCHLD from `signals`. `onStarted` hears of each table as its job starts.
RunResult RunJobs(const std::vector<std::string>& tables, const RunSettings& settings,
                  const processes::StopSignals& signals, const RunCallbacks& callbacks);

// The number of processors this process may run on (at least 1).
int ProcessorCount();

}  // namespace outline_extrude::batch
