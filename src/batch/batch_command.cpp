#include "batch/batch_command.h"

#include "names/output_names.h"

#include "batch/batch_options.h"
#include "batch/child_process.h"
#include "batch/job_runner.h"
#include "batch/private_display.h"
#include "batch/progress_display.h"
#include "batch/report_lines.h"
#include "batch/table_discovery.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* CommandName = "outline-extrude-batch";

void Complain(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", CommandName, message.c_str());
}

void PrintLine(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The programs the batch runs; false with a message when the converter (or a checker
// named with --checker) cannot be found.
bool FindPrograms(const BatchOptions& options, RunSettings& settings) {
  const std::string beside = OwnDirectory();
  const std::string converter = options.converter.empty() ? "outline-extrude" : options.converter;
  settings.converter = FindProgram(converter, beside);
  if (settings.converter.empty()) {
    Complain("cannot find the converter " + converter + " (beside this program or on PATH)");
    return false;
  }
  if (!options.check) return true;
  const std::string checker = options.checker.empty() ? "outline-extrude-check" : options.checker;
  settings.checker = FindProgram(checker, beside);
  if (settings.checker.empty() && !options.checker.empty()) {
    Complain("cannot find the checker " + checker);
    return false;
  }
  if (settings.checker.empty()) Complain("note: no " + checker + " found, tables are not checked");
  return true;
}

// Writes the failed tables' paths, one a line; false with a message when it cannot.
bool WriteFailedList(const std::string& path, const std::vector<std::string>& failedTables) {
  std::ofstream list(path, std::ios::trunc);
  for (const std::string& table : failedTables) list << table << '\n';
  list.close();
  if (!list) Complain("cannot write the list of failed tables " + path);
  return static_cast<bool>(list);
}

// The tables of the batch after --skip-done, which reports the skipped ones at once.
std::vector<std::string> TablesToConvert(const std::vector<std::string>& tables, bool skipDone,
                                         BatchTally& tally) {
  if (!skipDone) return tables;
  std::vector<std::string> toConvert;
  for (const std::string& table : tables) {
    if (!IsConverted(table)) {
      toConvert.push_back(table);
      continue;
    }
    TableOutcome outcome;
    outcome.table = table;
    outcome.result = TableResult::Skipped;
    outcome.fileCount = OutputFileCount;
    PrintLine(TableLine(outcome));
    Tally(tally, outcome);
  }
  return toConvert;
}

// Runs the tables under a usable display (a private one when there is none) and
// prints each as it finishes. Returns the runner's result, or none with a message
// when the batch could not begin.
std::optional<RunResult> ConvertTables(const std::vector<std::string>& tables, RunSettings settings,
                                       BatchTally& tally, std::vector<std::string>& failedTables) {
  const int signalFd = BlockBatchSignals();
  if (signalFd < 0) {
    Complain("cannot set up signal handling");
    return std::nullopt;
  }
  PrivateDisplay display;
  if (!HasUsableDisplay()) {
    const std::string xvfb = FindProgram("Xvfb", "");
    std::string error = "no display and no Xvfb on PATH (package xvfb)";
    if (xvfb.empty() || !display.Start(xvfb, error)) {
      Complain(error);
      close(signalFd);
      return std::nullopt;
    }
    setenv("DISPLAY", display.Name().c_str(), 1);
  }

  const auto start = std::chrono::steady_clock::now();
  ProgressDisplay progress(STDERR_FILENO, isatty(STDERR_FILENO) == 1);
  ProgressCounts counts;
  counts.total = static_cast<int>(tables.size());
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  RunCallbacks callbacks;
  callbacks.onFinished = [&](const TableOutcome& outcome) {
    progress.Clear();
    if (!outcome.messages.empty() && outcome.result != TableResult::Stopped) {
      std::fputs(outcome.messages.c_str(), stderr);
      if (outcome.messages.back() != '\n') std::fputc('\n', stderr);
    }
    PrintLine(TableLine(outcome));
    for (const std::string& warning : WarningLines(outcome)) PrintLine(warning);
    Tally(tally, outcome);
    const bool failed =
        outcome.result == TableResult::Failed || outcome.result == TableResult::Killed;
    if (failed) failedTables.push_back(outcome.table);
    counts.done += outcome.result == TableResult::Stopped ? 0 : 1;
    counts.failed += failed ? 1 : 0;
    counts.elapsedSeconds = elapsed();
    progress.TableFinished(counts);
  };
  callbacks.onTick = [&] {
    counts.elapsedSeconds = elapsed();
    progress.Redraw(counts);
  };
  settings.tick = progress.IsLive();
  progress.Redraw(counts);
  const RunResult result = RunJobs(tables, settings, signalFd, callbacks);
  progress.Clear();
  display.Stop();
  close(signalFd);
  return result;
}

int Run(const BatchOptions& options) {
  RunSettings settings;
  if (!FindPrograms(options, settings)) return BatchUsageError;
  settings.jobs = options.jobs > 0 ? options.jobs : ProcessorCount();

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> unreadable;
  const std::vector<std::string> tables =
      DiscoverTables(options.paths, options.recursive, unreadable);
  for (const std::string& folder : unreadable) Complain("cannot read the folder " + folder);
  if (tables.empty()) Complain("note: no table found");

  BatchTally tally;
  const std::vector<std::string> toConvert = TablesToConvert(tables, options.skipDone, tally);
  std::vector<std::string> failedTables;
  RunResult result;
  if (!toConvert.empty()) {
    const std::optional<RunResult> run = ConvertTables(toConvert, settings, tally, failedTables);
    if (!run) return BatchUsageError;
    result = *run;
  }
  tally.notStarted = result.notStarted;
  tally.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  PrintLine(SummaryLine(tally));

  const bool listWritten =
      options.failedListPath.empty() || WriteFailedList(options.failedListPath, failedTables);
  if (result.interruptSignal != 0) return InterruptStatusBase + result.interruptSignal;
  const bool allWell = tally.failed == 0 && unreadable.empty() && listWritten;
  return allWell ? BatchSucceeded : BatchTableFailed;
}

}  // namespace

int RunBatchCommand(int argc, const char* const argv[]) {
  signal(SIGPIPE, SIG_IGN);  // a closed output must not kill the batch before its children
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const ParsedOptions parsed = ParseBatchOptions(arguments);
  if (!parsed.options) {
    Complain(parsed.error + " (see --help)");
    return BatchUsageError;
  }
  if (parsed.options->help) {
    std::fputs(BatchUsage().c_str(), stdout);
    return BatchSucceeded;
  }
  if (parsed.options->version) {
    std::printf("%s %s\n", CommandName, OUTLINE_EXTRUDE_VERSION);
    return BatchSucceeded;
  }
  return Run(*parsed.options);
}
