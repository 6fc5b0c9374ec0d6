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

#include <chrono>

namespace outline_extrude::batch {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int TickMilliseconds = 1000;
constexpr int SpawnFailedStatus = 127;              // as if the program could not be executed
constexpr std::size_t CheckOutputLimit = 16 << 20;  // every warning of a large table

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Where a child writes: a fresh capture file, or the batch's standard error when the
// temporary folder can take no file (its messages are then passed on unread).
int ChildOutput(int captureFd) { return captureFd >= 0 ? captureFd : STDERR_FILENO; }

struct Job {
  std::string table;
  bool converting = false;  // false while the check runs
  pid_t pid = -1;
  int outputFd = -1;
  Clock::time_point start;
  timespec fileClockStart{};  // when the converter started, as file times tell it
  bool checked = false;
  CheckReport check;
};

class Runner {
 public:
  Runner(const std::vector<std::string>& tables, const RunSettings& settings,
         const processes::StopSignals& signals, const RunCallbacks& callbacks)
      : tables_(tables), settings_(settings), signals_(signals), callbacks_(callbacks) {}

  RunResult Run();

 private:
  void StartNextTables();
  // Starting a job: the check first when there is a checker, else the converter.
  void StartCheck(Job& job);
  void StartConverter(Job& job);
  void ReapFinished();
  // Each returns true when the job is over.
  bool FinishCheck(Job& job, int waitStatus);
  bool FinishConversion(Job& job, int waitStatus);
  void ReadSignals();
  // No new table; the running converters get SIGTERM.
  void Stop();
  void SignalAll(int signalNumber);

  const std::vector<std::string>& tables_;
  const RunSettings& settings_;
  const processes::StopSignals& signals_;
  const RunCallbacks& callbacks_;
  std::vector<Job> running_;
  std::size_t nextTable_ = 0;
  int notStarted_ = 0;
  bool stopping_ = false;
  int interruptSignal_ = 0;
  Clock::time_point stopTime_;
  bool killed_ = false;
};

RunResult Runner::Run() {
  for (;;) {
    ReadSignals();  // first, so that a signal that came early starts nothing
    ReapFinished();
    if (stopping_ && !killed_ && SecondsSince(stopTime_) > StopGraceSeconds) SignalAll(SIGKILL);
    StartNextTables();
    if (running_.empty()) break;
    int timeout = settings_.tick || stopping_ ? TickMilliseconds : -1;
    for (const Job& job : running_) {
      if (job.pid < 0) timeout = 0;  // a failed start ends its job at once, unsignalled
    }
    pollfd ready{signals_.Fd(), POLLIN, 0};
    const int count = poll(&ready, 1, timeout);
    if (count < 0) poll(nullptr, 0, TickMilliseconds);  // never leave a child unwaited
    if (count == 0 && settings_.tick && callbacks_.onTick) callbacks_.onTick();
  }
  notStarted_ += static_cast<int>(tables_.size() - nextTable_);
  return {interruptSignal_, notStarted_};
}

void Runner::StartNextTables() {
  while (!stopping_ && nextTable_ < tables_.size() &&
         static_cast<int>(running_.size()) < settings_.jobs) {
    Job job;
    job.table = tables_[nextTable_++];
    if (callbacks_.onStarted) callbacks_.onStarted(job.table);
    if (settings_.checker.empty()) {
      StartConverter(job);
    } else {
      StartCheck(job);
    }
    running_.push_back(std::move(job));
  }
}

void Runner::StartCheck(Job& job) {
  job.outputFd = processes::OpenCaptureFile();
  // "--": a table whose name starts with '-' is no option of the checker.
  job.pid = processes::StartChild(settings_.checker, {"--", job.table}, ChildOutput(job.outputFd));
  job.converting = false;
}

void Runner::StartConverter(Job& job) {
  job.outputFd = processes::OpenCaptureFile();
  job.start = Clock::now();
  job.fileClockStart = FileClockNow();
  job.pid = processes::StartChild(settings_.converter, {job.table}, ChildOutput(job.outputFd));
  job.converting = true;
}

void Runner::ReapFinished() {
  for (std::size_t i = 0; i < running_.size();) {
    Job& job = running_[i];
    int waitStatus = 0;
    bool ended = job.pid < 0;  // no process could be made
    if (ended) {
      waitStatus = SpawnFailedStatus << 8;
    } else {
      ended = waitpid(job.pid, &waitStatus, WNOHANG) == job.pid;
    }
    if (!ended) {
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
  job.check = ReadCheckOutput(
      job.outputFd < 0 ? "" : processes::ReadCaptureFile(job.outputFd, CheckOutputLimit), status);
  job.checked = true;
  if (job.outputFd >= 0) close(job.outputFd);
  if (stopping_) {  // the table was never given to a converter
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
  StartConverter(job);
  return false;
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
  if (job.outputFd >= 0) {
    if (outcome.result != TableResult::Converted)
      outcome.messages = processes::ReadCaptureFile(job.outputFd);
    close(job.outputFd);
  }
  if (callbacks_.onFinished && !callbacks_.onFinished(outcome) && !stopping_) Stop();
  return true;
}

void Runner::ReadSignals() {
  signalfd_siginfo info;
  while (read(signals_.Fd(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    const int number = static_cast<int>(info.ssi_signo);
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
  stopTime_ = Clock::now();
  SignalAll(SIGTERM);
}

void Runner::SignalAll(int signalNumber) {
  for (const Job& job : running_) {
    if (job.pid > 0) kill(job.pid, signalNumber);
  }
  if (signalNumber == SIGKILL) killed_ = true;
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
                  const processes::StopSignals& signals, const RunCallbacks& callbacks) {
  return Runner(tables, settings, signals, callbacks).Run();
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
