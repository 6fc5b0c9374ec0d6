// Job runner: converts the tables, a few at a time, each by its own converter process,
// the table check (when a checker is given) running just before. Reacts to SIGCHLD,
// SIGINT, SIGTERM, SIGHUP and SIGTSTP through a signalfd (stop_signals.h), so nothing
// runs in a signal handler. On a stop signal, or when the caller asks, no new table
// starts and the running converters get SIGTERM, and are waited for however long they
// take (a converter holds its stop signals back only while it overwrites an output in
// place, which ends by itself); a second stop signal gets them SIGKILL, and the batch
// then removes that converter's temporary files. On SIGTSTP (Ctrl-Z) the children are
// stopped with the batch and continued with it, the time stopped not counted. A child
// that cannot be started is told to the caller with the reason: the table waits for a
// running one to end when processes or descriptors ran short, else no new table starts.
// Prints nothing: finished tables and problems go to callbacks.
#pragma once

#include "batch/report_lines.h"
#include "processes/stop_signals.h"

#include <functional>
#include <string>
#include <vector>

namespace outline_extrude::batch {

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
  // Before each table starts; returning false starts no more tables (those running go
  // on to their end).
  std::function<bool()> beforeStart;
  // A line for the user about the run itself ("note: ...", a child that cannot start).
  std::function<void(const std::string&)> onProblem;
  // The batch was stopped (Ctrl-Z) for `seconds` and goes on.
  std::function<void(double seconds)> onResumed;
  // The tables being checked or converted changed: `tables`, in the order they started.
  std::function<void(const std::vector<std::string>& tables)> onRunning;
};

struct RunResult {
  int interruptSignal = 0;   // the stop signal when one stopped the batch, else 0
  int notStarted = 0;        // tables never given to a converter
  bool startFailed = false;  // a child could not be started, so no more tables were
};

// Converts `tables` in order, at most settings.jobs at once, reading the batch's stop
// signals, SIGCHLD and SIGTSTP (taken for the run) from `signals`. `onRunning` hears
// of the tables running whenever they change.
RunResult RunJobs(const std::vector<std::string>& tables, const RunSettings& settings,
                  processes::StopSignals& signals, const RunCallbacks& callbacks);

// The number of processors this process may run on (at least 1).
int ProcessorCount();

}  // namespace outline_extrude::batch
