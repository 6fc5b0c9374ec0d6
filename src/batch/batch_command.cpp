#include "batch/batch_command.h"

#include "names/output_names.h"
#include "names/printable_text.h"
#include "names/standard_descriptors.h"

#include "batch/batch_options.h"
#include "batch/batch_report.h"
#include "batch/failed_list.h"
#include "batch/job_runner.h"
#include "batch/progress_display.h"
#include "batch/report_lines.h"
#include "batch/table_discovery.h"
#include "cli/command_output.h"
#include "processes/child_process.h"
#include "processes/private_display.h"
#include "processes/shader_cache.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace outline_extrude::batch {

namespace {

constexpr const char* CommandName = "outline-extrude-batch";

// Every message is one line: a name's control characters are escaped, so that a
// newline cannot split it and an escape sequence never reaches the terminal.
void Complain(const std::string& message) { cli::PrintMessage(stderr, CommandName, message); }

// Writes `text` to standard output; false, said on standard error, when that failed.
bool PrintOut(const std::string& text) {
  int error = 0;
  if (cli::WriteAndFlush(stdout, text, error)) return true;
  Complain("cannot write to standard output: " + ErrorText(error));
  return false;
}

// Passes on what a converter printed, line by line and escaped.
void ForwardMessages(const std::string& messages) {
  std::istringstream lines(messages);
  std::string line;
  while (std::getline(lines, line)) std::fputs((PrintableText(line) + "\n").c_str(), stderr);
}

// Takes the first `table` out of the running ones.
void RemoveRunning(std::vector<std::string>& running, const std::string& table) {
  const auto at = std::find(running.begin(), running.end(), table);
  if (at != running.end()) running.erase(at);
}

// Why the program `name` given for `role` cannot be run, in one line.
std::string ProgramMissing(const std::string& role, const std::string& name) {
  if (name.find('/') == std::string::npos) {
    return "cannot find the " + role + " " + name + " (beside this program or on PATH)";
  }
  struct stat status {};
  if (stat(name.c_str(), &status) != 0)
    return "cannot find the " + role + " " + name + ": " + ErrorText(errno);
  return "cannot run the " + role + " " + name + ": not an executable file";
}

// The tables of the batch, the run and what came of it.
class Batch {
 public:
  explicit Batch(const BatchOptions& options) : options_(options) {}
  int Run();

 private:
  // False with a message when the converter (or a checker named with --checker)
  // cannot be found.
  bool FindPrograms();
  // False with a message when the failure list is refused.
  bool CheckFailedList(const Discovery& discovery);
  // With --report: the report's folder and first page; false with a message when they
  // cannot be made.
  bool BeginReport(const Discovery& discovery);
  // A table is over: the report hears of it with its line; a write that failed is
  // told once.
  void Report(const TableOutcome& outcome, const std::string& line);
  // Tells the folders that were not read and the paths that are no table.
  void ReportDiscovery(const Discovery& discovery);
  // The tables left after --skip-done, which reports the skipped ones at once; all that
  // are left unexamined once a stop signal has come.
  std::vector<std::string> TablesToConvert(const std::vector<std::string>& tables);
  void ConvertTables(const std::vector<std::string>& tables);
  // Makes sure the converters can render: false when no display is to be had (said,
  // unless a stop signal came meanwhile).
  bool ProvideDisplay(processes::PrivateDisplay& display);
  // Before each table: a private display that ended is started again, once; false when
  // that cannot be, so that no more tables start.
  bool KeepDisplay(processes::PrivateDisplay& display);
  // A converter ended: counted, and its lines printed; false when they could not be.
  bool TableFinished(const TableOutcome& outcome);
  void AddFailed(const std::string& name);
  // Prints one report line; false when standard output failed (said once on standard
  // error), now or before, or nobody reads it and a stop signal came.
  bool PrintLine(const std::string& line);
  // A message of the batch on standard error, the live progress line cleared first.
  void Tell(const std::string& message);
  // Writes the failure list, when asked for; false with a message when it could not.
  bool WriteList();
  // The report's final page, when there is a report.
  void EndReport();
  int Status(bool listWritten) const;

  const BatchOptions& options_;
  RunSettings settings_;
  BatchTally tally_;
  std::vector<std::string> failed_;
  RunResult result_;
  std::optional<BatchReport> report_;
  bool reportFailed_ = false;
  processes::StopSignals* signals_ = nullptr;  // held from the start to the end of Run
  ProgressDisplay* progress_ = nullptr;        // while the tables convert
  double pausedSeconds_ = 0;                   // stopped by Ctrl-Z while converting
  bool unreadableFolder_ = false;
  bool progressFailed_ = false;
  bool reportStalled_ = false;  // output that nobody reads, then a stop signal
  bool couldNotGoOn_ = false;   // no display, or the private one ended twice
  bool displayRestarted_ = false;
};

bool Batch::FindPrograms() {
  const std::string beside = processes::OwnDirectory();
  const std::string converter = options_.converter.empty() ? "outline-extrude" : options_.converter;
  settings_.converter = processes::FindProgram(converter, beside);
  if (settings_.converter.empty()) {
    Complain(ProgramMissing("converter", converter));
    return false;
  }
  if (!options_.check) return true;
  const std::string checker = options_.checker.empty() ? "outline-extrude-check" : options_.checker;
  settings_.checker = processes::FindProgram(checker, beside);
  if (settings_.checker.empty() && !options_.checker.empty()) {
    Complain(ProgramMissing("checker", checker));
    return false;
  }
  if (settings_.checker.empty()) Complain("note: no " + checker + " found, tables are not checked");
  return true;
}

bool Batch::BeginReport(const Discovery& discovery) {
  if (options_.reportFolder.empty()) return true;
  ReportSettings report;
  report.folder = options_.reportFolder;
  report.checker = settings_.checker;
  report.jobs = settings_.jobs;
  // Found as the converter is: beside this program first.
  report.sheetMaker = processes::FindProgram("outline-extrude-sheet", processes::OwnDirectory());
  if (report.sheetMaker.empty()) {
    Complain("note: no outline-extrude-sheet found, the report shows no contact sheets");
  }
  std::vector<std::string> tables;
  for (const PathProblem& path : discovery.badPaths) tables.push_back(path.path);
  tables.insert(tables.end(), discovery.tables.begin(), discovery.tables.end());
  report_.emplace(report, tables);
  std::string error;
  if (report_->Begin(error)) return true;
  Complain("cannot write the report: " + error);
  return false;
}

void Batch::Report(const TableOutcome& outcome, const std::string& line) {
  if (!report_) return;
  std::string error;
  if (report_->TableFinished(outcome, line, tally_, error) || reportFailed_) return;
  reportFailed_ = true;
  Complain("cannot write the report: " + error);
}

bool Batch::CheckFailedList(const Discovery& discovery) {
  const FailedList& list = options_.failedList;
  if (list.path.empty()) return true;
  const std::string problem = FailedListProblem(list, discovery.tables, options_.paths);
  if (problem.empty()) return true;
  Complain(FailedListOption(list) + " " + list.path + ": " + problem);
  return false;
}

void Batch::ReportDiscovery(const Discovery& discovery) {
  for (const PathProblem& folder : discovery.unreadable) {
    Tell("cannot read the folder " + folder.path + ": " + folder.reason);
  }
  unreadableFolder_ = !discovery.unreadable.empty();
  for (const std::string& folder : discovery.linkedFolders) {
    Tell("note: not followed: linked folder " + folder + "; name it to include it");
  }
  if (discovery.tables.empty() && discovery.badPaths.empty() && !signals_->IsStopPending()) {
    Tell("note: no table found");
  }
  // A misspelt path is no table: told as ls tells it, and counted as failed.
  for (const PathProblem& path : discovery.badPaths) {
    PrintLine(path.path + ": " + path.reason);
    ++tally_.failed;
    AddFailed(path.path);
    TableOutcome outcome;
    outcome.table = path.path;
    outcome.result = TableResult::Failed;
    Report(outcome, path.path + ": " + path.reason);
  }
}

std::vector<std::string> Batch::TablesToConvert(const std::vector<std::string>& tables) {
  if (!options_.skipDone) return tables;
  std::vector<std::string> toConvert;
  for (auto table = tables.begin(); table != tables.end(); ++table) {
    if (signals_->IsStopPending()) {
      toConvert.insert(toConvert.end(), table, tables.end());
      break;
    }
    std::string futureOutput;
    const ConversionState state = ConversionStateOf(*table, futureOutput);
    if (state == ConversionState::FutureOutput) {
      Tell("note: " + futureOutput + " is dated in the future (is the clock right?); " + *table +
           " is converted again");
    }
    if (state != ConversionState::Done) {
      toConvert.push_back(*table);
      continue;
    }
    TableOutcome outcome;
    outcome.table = *table;
    outcome.result = TableResult::Skipped;
    outcome.fileCount = OutputFileCount;
    PrintLine(OutcomeLine(outcome));
    Tally(tally_, outcome);
    Report(outcome, OutcomeLine(outcome));
  }
  return toConvert;
}

bool Batch::ProvideDisplay(processes::PrivateDisplay& display) {
  const processes::DisplayState state = processes::CheckDisplay(signals_);
  if (state == processes::DisplayState::Usable || state == processes::DisplayState::Stopped) {
    return state == processes::DisplayState::Usable;
  }
  const std::string note = processes::PrivateDisplayNote(state);
  if (!note.empty()) Tell("note: " + note);
  std::string error;
  if (processes::StartPrivateDisplay(display, error, signals_)) return true;
  if (signals_->IsStopPending()) return false;
  Tell(error);
  couldNotGoOn_ = true;
  return false;
}

// Every table after the private Xvfb died failed at its first picture.
bool Batch::KeepDisplay(processes::PrivateDisplay& display) {
  if (!display.HasEnded()) return true;
  const std::string name = display.Name();
  if (displayRestarted_) {
    Tell("the private Xvfb " + name + " has ended again; no more tables are started");
    couldNotGoOn_ = true;
    return false;
  }
  displayRestarted_ = true;
  Tell("note: the private Xvfb " + name + " has ended; starting another");
  std::string error;
  if (processes::StartPrivateDisplay(display, error, signals_)) return true;
  if (signals_->IsStopPending()) return false;
  Tell(error + "; no more tables are started");
  couldNotGoOn_ = true;
  return false;
}

bool Batch::TableFinished(const TableOutcome& outcome) {
  Tally(tally_, outcome);
  if (IsFailure(outcome.result)) AddFailed(outcome.table);
  const std::string line = OutcomeLine(outcome);
  bool printed = false;
  if (!reportStalled_) {
    if (!outcome.messages.empty() && outcome.result != TableResult::Stopped) {
      ForwardMessages(outcome.messages);
    }
    printed = PrintLine(line);
    for (const std::string& warning : WarningLines(outcome))
      printed = printed && PrintLine(warning);
  }
  // After the line: making the table's sheet takes a moment.
  Report(outcome, line);
  return printed;
}

void Batch::ConvertTables(const std::vector<std::string>& tables) {
  processes::PrivateDisplay display;
  if (!ProvideDisplay(display)) {
    result_.notStarted = static_cast<int>(tables.size());
    return;
  }
  const std::string cacheNote = processes::ProvideShaderCache();
  if (!cacheNote.empty()) Complain("note: " + cacheNote);

  const auto start = std::chrono::steady_clock::now();
  ProgressDisplay progress(STDERR_FILENO, isatty(STDERR_FILENO) == 1);
  progress_ = &progress;
  ProgressCounts counts;
  counts.total = static_cast<int>(tables.size());
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
           pausedSeconds_;
  };
  RunCallbacks callbacks;
  callbacks.onFinished = [&](const TableOutcome& outcome) {
    // Output that nobody reads, and a stop signal waiting: the report ends here.
    reportStalled_ = reportStalled_ || !WaitForRoom(STDOUT_FILENO, *signals_) ||
                     !WaitForRoom(STDERR_FILENO, *signals_);
    if (!reportStalled_) progress.Clear();
    // A report that cannot be written stops the batch, as an interrupt would.
    const bool printed = TableFinished(outcome);
    counts.done += outcome.result == TableResult::Stopped ? 0 : 1;
    counts.failed += IsFailure(outcome.result) ? 1 : 0;
    counts.elapsedSeconds = elapsed();
    counts.lastFinishSeconds = counts.elapsedSeconds;
    RemoveRunning(counts.running, outcome.table);
    if (!reportStalled_) progress.TableFinished(counts);
    return printed;
  };
  callbacks.onRunning = [&](const std::vector<std::string>& running) {
    counts.running = running;
    if (!reportStalled_) progress.Redraw(counts);
  };
  callbacks.onTick = [&] {
    counts.elapsedSeconds = elapsed();
    if (!reportStalled_) progress.Redraw(counts);
  };
  callbacks.beforeStart = [&] { return KeepDisplay(display); };
  callbacks.onProblem = [&](const std::string& message) { Tell(message); };
  callbacks.onResumed = [&](double seconds) { pausedSeconds_ += seconds; };
  settings_.tick = progress.IsLive();
  progress.Redraw(counts);
  result_ = RunJobs(tables, settings_, *signals_, callbacks);
  progress.Clear();
  progressFailed_ = progress.HasFailed();
  progress_ = nullptr;
  display.Stop();
}

void Batch::AddFailed(const std::string& name) {
  failed_.push_back(name);
  const FailedList& list = options_.failedList;
  if (!list.path.empty() && !FitsFailedList(list, name)) {
    Tell(name + ": a name holding a newline is left out of the --failed list (use --failed0)");
  }
}

bool Batch::PrintLine(const std::string& line) {
  if (reportStalled_ || std::ferror(stdout)) return false;
  if (!WaitForRoom(STDOUT_FILENO, *signals_)) {
    reportStalled_ = true;
    return false;
  }
  return PrintOut(PrintableText(line) + "\n");
}

void Batch::Tell(const std::string& message) {
  if (reportStalled_) return;
  if (!WaitForRoom(STDERR_FILENO, *signals_)) {
    reportStalled_ = true;
    return;
  }
  if (progress_) progress_->Clear();
  Complain(message);
}

bool Batch::WriteList() {
  const FailedList& list = options_.failedList;
  if (list.path.empty()) return true;
  std::string error;
  if (WriteFailedList(list, failed_, error)) return true;
  Tell("cannot write the list of failed tables " + list.path + ": " + error);
  return false;
}

void Batch::EndReport() {
  if (!report_) return;
  std::string error;
  if (report_->End(tally_, error)) return;
  if (!reportFailed_) Complain("cannot write the report: " + error);
  reportFailed_ = true;
}

int Batch::Status(bool listWritten) const {
  if (result_.interruptSignal != 0) return InterruptStatusBase + result_.interruptSignal;
  // A report that did not reach its reader must not pass for a success.
  if (std::ferror(stdout) || std::ferror(stderr) || progressFailed_) return BatchOutputFailed;
  if (couldNotGoOn_ || result_.startFailed) return BatchCouldNotGoOn;
  const bool allWell = tally_.failed == 0 && !unreadableFolder_ && listWritten && !reportFailed_;
  return allWell ? BatchSucceeded : BatchTableFailed;
}

int Batch::Run() {
  if (!FindPrograms()) return BatchUsageError;
  settings_.jobs = options_.jobs > 0 ? options_.jobs : ProcessorCount();
  settings_.strict = options_.strict;
  // The stop signals of a batch, held from here to the end, so that one that comes
  // before the conversions or while the list is written ends the batch in order too
  // (a summary, the list, 128 + the signal); SIGQUIT keeps its default.
  processes::StopSignals signals({SIGINT, SIGTERM, SIGHUP});
  if (!signals.IsReady()) {
    Complain("cannot set up signal handling");
    return BatchUsageError;
  }
  signals_ = &signals;

  const auto start = std::chrono::steady_clock::now();
  const Discovery discovery =
      DiscoverTables(options_.paths, options_.recursive, [&] { return signals.IsStopPending(); });
  if (!CheckFailedList(discovery)) return BatchUsageError;
  if (!BeginReport(discovery)) return BatchUsageError;
  ReportDiscovery(discovery);
  const std::vector<std::string> toConvert = TablesToConvert(discovery.tables);
  if (!toConvert.empty() && !signals.IsStopPending() && !std::ferror(stdout) && !reportStalled_) {
    ConvertTables(toConvert);
  } else {
    result_.notStarted = static_cast<int>(toConvert.size());
  }
  tally_.notStarted = result_.notStarted;
  tally_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
                   pausedSeconds_;
  PrintLine(SummaryLine(tally_));
  const bool listWritten = WriteList();
  EndReport();
  // A stop signal that came meanwhile counts as if in time.
  const int lateSignal = signals.Restore();
  if (result_.interruptSignal == 0) result_.interruptSignal = lateSignal;
  return Status(listWritten);
}

// Prints --help or --version; a text that could not be written is an error too.
int PrintInformation(const std::string& text) {
  return PrintOut(text) ? BatchSucceeded : BatchOutputFailed;
}

}  // namespace

int RunBatchCommand(int argc, const char* const argv[]) {
  HoldClosedStandardDescriptors();
  // Blocked, not ignored: a closed output gives EPIPE and a file-size limit (ulimit -f)
  // EFBIG, so the batch says so and goes on to stop its children, while the converters
  // still get the handling of both that the batch was given (their mask is cleared).
  sigset_t failedWrites;
  sigemptyset(&failedWrites);
  sigaddset(&failedWrites, SIGPIPE);
  sigaddset(&failedWrites, SIGXFSZ);
  sigprocmask(SIG_BLOCK, &failedWrites, nullptr);

  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const ParsedOptions parsed = ParseBatchOptions(arguments);
  if (!parsed.options) {
    cli::PrintUsageError(stderr, CommandName, parsed.error);
    return BatchUsageError;
  }
  if (parsed.options->help) return PrintInformation(BatchUsage());
  if (parsed.options->version) return PrintInformation(cli::VersionText(CommandName));
  return Batch(*parsed.options).Run();
}

}  // namespace outline_extrude::batch
