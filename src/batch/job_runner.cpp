#include "batch/job_runner.h"

#include "batch/child_process.h"
#include "batch/table_check.h"
#include "batch/table_discovery.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int TickMilliseconds = 1000;
constexpr int SpawnFailedStatus = 127;  // as if the program could not be executed

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Job {
  std::string table;
  bool converting = false;  // false while the check runs
  pid_t pid = -1;
  int outputFd = -1;
  Clock::time_point start;
  bool checked = false;
  CheckReport check;
};

class Runner {
 public:
  Runner(const std::vector<std::string>& tables, const RunSettings& settings,
         const RunCallbacks& callbacks)
      : tables_(tables), settings_(settings), callbacks_(callbacks) {}

  RunResult Run(int signalFd);

 private:
  void StartNextTables();
  // Starting a job: the check first when there is a checker, else the converter.
  void StartCheck(Job& job);
  void StartConverter(Job& job);
  void ReapFinished();
  // Each returns true when the job is over.
  bool FinishCheck(Job& job, int waitStatus);
  bool FinishConversion(Job& job, int waitStatus);
  void ReadSignals(int signalFd);
  void StopAll(int signalNumber);

  const std::vector<std::string>& tables_;
  const RunSettings& settings_;
  const RunCallbacks& callbacks_;
  std::vector<Job> running_;
  std::size_t nextTable_ = 0;
  int notStarted_ = 0;
  int interruptSignal_ = 0;
  Clock::time_point stopTime_;
  bool killed_ = false;
};

RunResult Runner::Run(int signalFd) {
  for (;;) {
    ReadSignals(signalFd);  // first, so that a signal that came early starts nothing
    ReapFinished();
    const bool stopping = interruptSignal_ != 0;
    if (stopping && !killed_ && SecondsSince(stopTime_) > StopGraceSeconds) StopAll(SIGKILL);
    StartNextTables();
    if (running_.empty()) break;
    int timeout = settings_.tick || stopping ? TickMilliseconds : -1;
    for (const Job& job : running_) {
      if (job.pid < 0) timeout = 0;  // a failed start ends its job at once, unsignalled
    }
    pollfd ready{signalFd, POLLIN, 0};
    const int count = poll(&ready, 1, timeout);
    if (count < 0) poll(nullptr, 0, TickMilliseconds);  // never leave a child unwaited
    if (count == 0 && settings_.tick && callbacks_.onTick) callbacks_.onTick();
  }
  notStarted_ += static_cast<int>(tables_.size() - nextTable_);
  return {interruptSignal_, notStarted_};
}

void Runner::StartNextTables() {
  while (interruptSignal_ == 0 && nextTable_ < tables_.size() &&
         static_cast<int>(running_.size()) < settings_.jobs) {
    Job job;
    job.table = tables_[nextTable_++];
    if (settings_.checker.empty()) {
      StartConverter(job);
    } else {
      StartCheck(job);
    }
    running_.push_back(std::move(job));
  }
}

void Runner::StartCheck(Job& job) {
  job.outputFd = OpenCaptureFile();
  job.pid = StartChild(settings_.checker, {job.table}, job.outputFd);
  job.converting = false;
}

void Runner::StartConverter(Job& job) {
  job.outputFd = OpenCaptureFile();
  job.start = Clock::now();
  job.pid = StartChild(settings_.converter, {job.table}, job.outputFd);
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
  job.check = ReadCheckOutput(job.outputFd < 0 ? "" : ReadCaptureFile(job.outputFd), status);
  job.checked = true;
  if (job.outputFd >= 0) close(job.outputFd);
  if (interruptSignal_ != 0) {  // the table was never given to a converter
    ++notStarted_;
    return true;
  }
  StartConverter(job);
  return false;
}

bool Runner::FinishConversion(Job& job, int waitStatus) {
  TableOutcome outcome = OutcomeOfWaitStatus(job.table, waitStatus, interruptSignal_ != 0);
  outcome.seconds = SecondsSince(job.start);
  outcome.fileCount = ExistingOutputCount(job.table);
  outcome.checked = job.checked;
  outcome.check = job.check;
  if (job.outputFd >= 0) {
    if (outcome.result != TableResult::Converted) outcome.messages = ReadCaptureFile(job.outputFd);
    close(job.outputFd);
  }
  if (callbacks_.onFinished) callbacks_.onFinished(outcome);
  return true;
}

void Runner::ReadSignals(int signalFd) {
  signalfd_siginfo info;
  while (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    const int number = static_cast<int>(info.ssi_signo);
    if (number != SIGINT && number != SIGTERM) continue;  // SIGCHLD: reaped by the caller
    if (interruptSignal_ == 0) {
      interruptSignal_ = number;
      stopTime_ = Clock::now();
      StopAll(SIGTERM);
    } else {
      StopAll(SIGKILL);  // asked twice: no more waiting
    }
  }
}

void Runner::StopAll(int signalNumber) {
  for (const Job& job : running_) {
    if (job.pid > 0) kill(job.pid, signalNumber);
  }
  if (signalNumber == SIGKILL) killed_ = true;
}

}  // namespace

int BlockBatchSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGCHLD);
  if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) return -1;
  return signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
}

RunResult RunJobs(const std::vector<std::string>& tables, const RunSettings& settings, int signalFd,
                  const RunCallbacks& callbacks) {
  return Runner(tables, settings, callbacks).Run(signalFd);
}

int ProcessorCount() {
  cpu_set_t processors;
  if (sched_getaffinity(0, sizeof processors, &processors) == 0) {
    return CPU_COUNT(&processors) > 0 ? CPU_COUNT(&processors) : 1;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}
