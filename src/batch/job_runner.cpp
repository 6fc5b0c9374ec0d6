#include "batch/job_runner.h"

#include "batch/check_output.h"
#include "batch/leftover_files.h"
#include "batch/table_discovery.h"
#include "processes/child_process.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>

namespace outline_extrude::batch {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int TickMilliseconds = 1000;
constexpr std::size_t CheckOutputLimit = 16 << 20;  // every warning of a large table

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Failures to start a child that a running child's end may cure.
bool IsShortage(int error) {
  return error == EAGAIN || error == EMFILE || error == ENFILE || error == ENOMEM;
}

struct Job {
  std::string table;
  bool converting = false;  // false while the check runs
  pid_t pid = -1;
  int outputFd = -1;
  Clock::time_point start;    // moved on by the time the batch was stopped (Ctrl-Z)
  timespec fileClockStart{};  // when the converter started, as file times tell it
  bool checked = false;
  CheckReport check;
};

class Runner {
 public:
  Runner(const std::vector<std::string>& tables, const RunSettings& settings,
         const processes::StopSignals& signals, const RunCallbacks& callbacks)
      : tables_(tables),
        settings_(settings),
        signals_(signals),
        callbacks_(callbacks),
        limit_(static_cast<std::size_t>(settings.jobs)) {}

  RunResult Run();

 private:
  void StartNextTables();
  // Starting a job: the check first when there is a checker, else the converter. Each
  // returns false, with errno set, when its child could not be started.
  bool StartCheck(Job& job);
  bool StartConverter(Job& job);
  bool StartProgram(Job& job, const std::string& program,
                    const std::vector<std::string>& arguments);
  // `program` could not be started for `table` (errno `error`) while `othersRunning`
  // other jobs run: the table waits for one of them, or no more tables start.
  void StartFailed(const std::string& table, const std::string& program, int error,
                   std::size_t othersRunning);
  void ReapFinished();
  // Tells onRunning of the tables running when they are not those it was told last.
  void TellRunning();
  // Each returns true when the job is over.
  bool FinishCheck(Job& job, int waitStatus);
  bool FinishConversion(Job& job, int waitStatus);
  void ReadSignals();
  // No new table; the running converters get SIGTERM.
  void Stop();
  // Ctrl-Z: the children stop, then the batch; all go on together.
  void Suspend();
  void SignalAll(int signalNumber);

  const std::vector<std::string>& tables_;
  const RunSettings& settings_;
  const processes::StopSignals& signals_;
  const RunCallbacks& callbacks_;
  std::vector<Job> running_;
  std::vector<std::string> runningTold_;  // what onRunning was told last
  std::size_t nextTable_ = 0;
  std::deque<std::string> waiting_;  // to start again before tables_[nextTable_]
  std::size_t limit_;                // jobs at once; lowered when starts run short
  int notStarted_ = 0;
  bool stopping_ = false;
  bool noMoreStarts_ = false;
  bool startFailed_ = false;
  int interruptSignal_ = 0;
};

RunResult Runner::Run() {
  for (;;) {
    ReadSignals();  // first, so that a signal that came early starts nothing
    ReapFinished();
    StartNextTables();
    TellRunning();
    if (running_.empty()) break;
    pollfd ready{signals_.Fd(), POLLIN, 0};
    const int count = poll(&ready, 1, settings_.tick ? TickMilliseconds : -1);
    if (count < 0) poll(nullptr, 0, TickMilliseconds);  // never leave a child unwaited
    if (count == 0 && settings_.tick && callbacks_.onTick) callbacks_.onTick();
  }
  notStarted_ += static_cast<int>(tables_.size() - nextTable_ + waiting_.size());
  return {interruptSignal_, notStarted_, startFailed_};
}

void Runner::TellRunning() {
  std::vector<std::string> tables;
  for (const Job& job : running_) tables.push_back(job.table);
  if (tables == runningTold_) return;
  runningTold_ = tables;
  if (callbacks_.onRunning) callbacks_.onRunning(tables);
}

void Runner::StartNextTables() {
  while (!stopping_ && !noMoreStarts_ && (!waiting_.empty() || nextTable_ < tables_.size()) &&
         running_.size() < limit_) {
    if (callbacks_.beforeStart && !callbacks_.beforeStart()) {
      noMoreStarts_ = true;
      return;
    }
    Job job;
    if (waiting_.empty()) {
      job.table = tables_[nextTable_++];
    } else {
      job.table = waiting_.front();
      waiting_.pop_front();
    }
    const bool started = settings_.checker.empty() ? StartConverter(job) : StartCheck(job);
    const int error = errno;
    if (started) {
      running_.push_back(std::move(job));
    } else {
      StartFailed(job.table, settings_.checker.empty() ? settings_.converter : settings_.checker,
                  error, running_.size());
    }
  }
}

bool Runner::StartCheck(Job& job) {
  job.converting = false;
  // "--": a table whose name starts with '-' is no option of the checker.
  return StartProgram(job, settings_.checker, {"--", job.table});
}

bool Runner::StartConverter(Job& job) {
  job.converting = true;
  job.start = Clock::now();
  job.fileClockStart = FileClockNow();
  return StartProgram(job, settings_.converter, {job.table});
}

bool Runner::StartProgram(Job& job, const std::string& program,
                          const std::vector<std::string>& arguments) {
  // Every child's output is caught, and passed on escaped: never straight to the terminal.
  job.outputFd = processes::OpenCaptureFile();
  if (job.outputFd < 0) return false;
  job.pid = processes::StartChild(program, arguments, job.outputFd);
  if (job.pid > 0) return true;
  const int error = errno;
  close(job.outputFd);
  job.outputFd = -1;
  errno = error;
  return false;
}

// EMFILE with -j 8 read "failed with exit status 127" and blamed the table.
void Runner::StartFailed(const std::string& table, const std::string& program, int error,
                         std::size_t othersRunning) {
  waiting_.push_front(table);  // not started: counted so unless it starts later
  const std::string reason = "cannot start " + program + " for " + table + ": " + ErrorText(error);
  if (IsShortage(error) && othersRunning > 0) {
    limit_ = othersRunning;
    if (callbacks_.onProblem) {
      callbacks_.onProblem("note: " + reason + "; going on with " + std::to_string(limit_) +
                           " at once");
    }
    return;
  }
  noMoreStarts_ = true;
  startFailed_ = true;
  if (callbacks_.onProblem) callbacks_.onProblem(reason + "; no more tables are started");
}

void Runner::ReapFinished() {
  for (std::size_t i = 0; i < running_.size();) {
    Job& job = running_[i];
    int waitStatus = 0;
    if (waitpid(job.pid, &waitStatus, WNOHANG) != job.pid) {
      ++i;
      continue;
    }
    job.pid = 0;  // reaped: its number may belong to another process now
    const bool over =
        job.converting ? FinishConversion(job, waitStatus) : FinishCheck(job, waitStatus);
    if (over) {
      running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

bool Runner::FinishCheck(Job& job, int waitStatus) {
  const int status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  job.check = ReadCheckOutput(processes::ReadCaptureFile(job.outputFd, CheckOutputLimit), status,
                              job.table);
  job.checked = true;
  close(job.outputFd);
  job.outputFd = -1;
  if (stopping_ || noMoreStarts_) {  // the table was never given to a converter
    ++notStarted_;
    return true;
  }
  if (settings_.strict && job.check.warningCount > 0) {
    TableOutcome outcome;
    outcome.table = job.table;
    outcome.result = TableResult::Refused;
    outcome.checked = true;
    outcome.check = job.check;
    if (callbacks_.onFinished && !callbacks_.onFinished(outcome) && !stopping_) Stop();
    return true;
  }
  if (StartConverter(job)) return false;
  const int error = errno;
  StartFailed(job.table, settings_.converter, error, running_.size() - 1);
  return true;
}

bool Runner::FinishConversion(Job& job, int waitStatus) {
  if (WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGKILL) {
    RemoveTemporaryFiles(job.table, job.fileClockStart);  // its own cleanup never ran
  }
  TableOutcome outcome = OutcomeOfWaitStatus(job.table, waitStatus, stopping_);
  outcome.seconds = SecondsSince(job.start);
  outcome.fileCount = ExistingOutputCount(job.table);
  outcome.checked = job.checked;
  outcome.check = job.check;
  if (outcome.result != TableResult::Converted) {
    outcome.messages = processes::ReadCaptureFile(job.outputFd);
  }
  close(job.outputFd);
  job.outputFd = -1;
  if (callbacks_.onFinished && !callbacks_.onFinished(outcome) && !stopping_) Stop();
  return true;
}

void Runner::ReadSignals() {
  signalfd_siginfo info;
  while (read(signals_.Fd(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    const int number = static_cast<int>(info.ssi_signo);
    if (number == SIGTSTP) {
      Suspend();
      continue;
    }
    if (!signals_.IsStopSignal(number)) continue;  // SIGCHLD: reaped by the caller
    if (interruptSignal_ != 0) {
      SignalAll(SIGKILL);  // asked twice: no more waiting
      continue;
    }
    interruptSignal_ = number;
    if (!stopping_) Stop();
  }
}

void Runner::Stop() {
  stopping_ = true;
  SignalAll(SIGTERM);
}

// Ctrl-Z stopped the batch alone: its converters, in process groups of their own, ran on.
void Runner::Suspend() {
  SignalAll(SIGSTOP);
  const Clock::time_point stoppedAt = Clock::now();
  processes::SuspendSelf();
  const Clock::duration stopped = Clock::now() - stoppedAt;
  SignalAll(SIGCONT);
  for (Job& job : running_) job.start += stopped;
  if (callbacks_.onResumed) {
    callbacks_.onResumed(std::chrono::duration<double>(stopped).count());
  }
}

void Runner::SignalAll(int signalNumber) {
  for (const Job& job : running_) {
    if (job.pid > 0) processes::SignalChildGroup(job.pid, signalNumber);
  }
}

}  // namespace

bool WaitForRoom(int fd, const processes::StopSignals& signals) {
  pollfd ready{fd, POLLOUT, 0};
  // The signalfd cannot be watched here: a child's SIGCHLD makes it readable too.
  while (poll(&ready, 1, TickMilliseconds / 10) == 0) {
    if (signals.IsStopPending()) return false;
  }
  return true;
}

RunResult RunJobs(const std::vector<std::string>& tables, const RunSettings& settings,
                  processes::StopSignals& signals, const RunCallbacks& callbacks) {
  signals.TakeSuspend();
  const RunResult result = Runner(tables, settings, signals, callbacks).Run();
  signals.ReleaseSuspend();
  return result;
}

int ProcessorCount() {
  cpu_set_t processors;
  if (sched_getaffinity(0, sizeof processors, &processors) == 0) {
    return CPU_COUNT(&processors) > 0 ? CPU_COUNT(&processors) : 1;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace outline_extrude::batch
