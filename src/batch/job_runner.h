// Job runner: converts the tables, a few at a time, each by its own converter process,
// the table check (when a checker is given) running just before. Reacts to SIGCHLD,
// SIGINT and SIGTERM through a signalfd: the caller blocks those signals first
// (BlockBatchSignals), so nothing runs in a signal handler. On SIGINT or SIGTERM no
// new table starts and the running converters get SIGTERM (a second signal, or a
// converter still running after StopGraceSeconds, gets SIGKILL); the runner returns
// once every child has been waited for. Prints nothing: finished tables go to a
// callback.
#pragma once

#include "batch/report_lines.h"

#include <functional>
#include <string>
#include <vector>

constexpr double StopGraceSeconds = 10;

struct RunSettings {
  std::string converter;  // path of outline-extrude
  std::string checker;    // path of outline-extrude-check; empty: no check
  int jobs = 1;           // converters at once
  bool tick = false;      // call onTick about once a second
};

struct RunCallbacks {
  std::function<void(const TableOutcome&)> onFinished;  // a converter ended
  std::function<void()> onTick;
};

struct RunResult {
  int interruptSignal = 0;  // SIGINT or SIGTERM when the batch was stopped, else 0
  int notStarted = 0;       // tables never given to a converter
};

// Blocks SIGINT, SIGTERM and SIGCHLD and returns a signalfd that reads them; -1 on
// failure. Children get an empty signal mask back (see child_process.h).
int BlockBatchSignals();

// Converts `tables` in order, at most settings.jobs at once, reading signals from
// `signalFd` (from BlockBatchSignals).
RunResult RunJobs(const std::vector<std::string>& tables, const RunSettings& settings, int signalFd,
                  const RunCallbacks& callbacks);

// The number of processors this process may run on (at least 1).
int ProcessorCount();
