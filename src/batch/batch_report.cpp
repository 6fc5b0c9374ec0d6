/*
 * Keeps a batch's results as HTML pages on disk while the batch runs. Begin makes the folder and
 * writes the first index page, TableFinished records each outcome and from time to time rewrites
 * that page, and End writes it a last time. They share one list of entries, built in the
 * constructor in table order, and an entry's place in it also names its picture folder. The
 * checker and the sheet maker run as child processes that are waited for, so TableFinished blocks
 * until they end.
 */
#include "batch/batch_report.h"

#include "batch/check_counts.h"
#include "names/output_names.h"
#include "processes/child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace outline_extrude::batch {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double RewriteSeconds = 1.0;  // a long batch rewrites its page at most this often

// Runs `program` with `arguments` and waits for it; its output, or empty when it could
// not be run. `status` is its exit status (-1 for none).
std::string RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
                     int& status) {
  // Stays -1 when the program is not started or is ended by a signal, which sets both apart from
  // an exit status.
  status = -1;
  const int captureFd = processes::OpenCaptureFile();
  if (captureFd < 0) return "";
  const pid_t pid = processes::StartChild(program, arguments, captureFd);
  int waitStatus = 0;
  if (pid > 0) {
    // A signal can interrupt the wait; giving up then would leave the child unreaped and
    // waitStatus at 0, which reads as a successful exit.
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(waitStatus)) status = WEXITSTATUS(waitStatus);
  }
  const std::string output = processes::ReadCaptureFile(captureFd);
  close(captureFd);
  return output;
}

// The last line of `output`, which is where a command says what went wrong.
std::string LastLine(const std::string& output) {
  std::istringstream lines(output);
  std::string line;
  std::string last;
  while (std::getline(lines, line)) {
    if (!line.empty()) last = line;
  }
  return last;
}

// `path` as seen from the folder `from`, as a link.
std::string LinkFrom(const fs::path& from, const std::string& path) {
  std::error_code error;
  // Both ends are made canonical, or symbolic links and ".." would spoil the count of steps up.
  // From /r/report, the file /r/a.csv becomes ../a.csv. The callers' folders already exist, so
  // both paths come out absolute, as lexically_relative needs.
  const fs::path target = fs::weakly_canonical(fs::absolute(path, error), error);
  return UrlPath(target.lexically_relative(fs::weakly_canonical(from, error)).generic_string());
}

LinkedFile LinkedFileFrom(const fs::path& from, const std::string& path) {
  LinkedFile file;
  file.href = LinkFrom(from, path);
  file.label = fs::path(path).filename().string();
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) file.size = status.st_size;
  return file;
}

std::string ErrorOf(int errorNumber) { return std::strerror(errorNumber); }

}  // namespace

// Writes a temporary file and renames it over `path`, so a browser loading the page sees the old
// text or the new, never half of one. On failure the old file stays.
bool ReplaceFileWithText(const std::string& path, const std::string& text, std::string& error) {
  const fs::path target(path);
  // The temporary file lies in the target's own folder because rename cannot cross file systems.
  // mkstemp replaces the six X's in place, so the string then holds the real name.
  std::string temporary =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = path + ": " + ErrorOf(errno);
    return false;
  }
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = write(fd, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    written += static_cast<std::size_t>(count);
  }
  // errno is saved before later calls can change it; a write that took nothing and set no error
  // counts as EIO.
  const int writeError = written == text.size() ? 0 : (errno != 0 ? errno : EIO);
  // The order matters: mkstemp made the file private, so it is opened to readers before it gets
  // its final name, and close can still report a failed write, so it comes before rename.
  const bool done = writeError == 0 && fchmod(fd, 0644) == 0 && close(fd) == 0 &&
                    rename(temporary.c_str(), path.c_str()) == 0;
  if (done) return true;
  // The message is built before unlink, which could overwrite errno.
  error = path + ": " + ErrorOf(writeError != 0 ? writeError : errno);
  unlink(temporary.c_str());
  return false;
}

BatchReport::BatchReport(ReportSettings settings, const std::vector<std::string>& tables)
    : settings_(std::move(settings)), start_(Clock::now()) {
  for (const std::string& table : tables) {
    ReportEntry entry;
    entry.table = table;
    entries_.push_back(entry);
  }
}

bool BatchReport::Begin(std::string& error) {
  std::error_code made;
  fs::create_directories(settings_.folder, made);
  if (made) {
    error = settings_.folder + ": " + made.message();
    return false;
  }
  return WritePage({}, false, error);
}

// Finished entries are passed over, so a table listed twice fills its two entries in turn.
ReportEntry* BatchReport::EntryOf(const std::string& table) {
  for (ReportEntry& entry : entries_) {
    if (!entry.finished && entry.table == table) return &entry;
  }
  return nullptr;
}

bool BatchReport::TableFinished(const TableOutcome& outcome, const std::string& line,
                                const BatchTally& tally, std::string& error) {
  ReportEntry* entry = EntryOf(outcome.table);
  if (!entry) return true;
  entry->finished = true;
  entry->failed = IsFailure(outcome.result);
  entry->line = line;
  if (outcome.result == TableResult::Converted || IsFailure(outcome.result)) {
    // -1 marks a refused table as having no conversion time.
    entry->seconds = outcome.result == TableResult::Refused ? -1 : outcome.seconds;
  }
  if (outcome.checked) entry->warnings = outcome.check.warnings;
  if (!settings_.checker.empty() && HasTableName(outcome.table)) {
    int status = 0;
    CheckCounts counts;
    // The exit status is not looked at: counts are taken whenever the output can be read as
    // counts. The "--" keeps a table named "-x.csv" from being read as an option.
    if (ReadCheckCounts(RunToEnd(settings_.checker, {"--json", "--", outcome.table}, status),
                        counts)) {
      entry->counts = CountsText(counts);
    }
  }
  const bool hasOutputs =
      outcome.result == TableResult::Converted || outcome.result == TableResult::Skipped;
  // Counted from 1, so the first table gets tables/1. Numbers keep apart tables of the same name
  // from different folders.
  const std::size_t place = static_cast<std::size_t>(entry - entries_.data()) + 1;
  if (hasOutputs && !AddPictures(*entry, place, error)) return false;
  // The outcome is already in the entries, so skipping a write only delays it: with a write at
  // 10.0 s, a table finished at 10.4 s appears with the next write, at the latest the one in End.
  if (std::chrono::duration<double>(Clock::now() - lastWrite_).count() < RewriteSeconds) {
    return true;
  }
  return WritePage(tally, false, error);
}

bool BatchReport::AddPictures(ReportEntry& entry, std::size_t place, std::string& error) {
  const fs::path root(settings_.folder);
  const std::string relativeFolder = "tables/" + std::to_string(place);
  const fs::path folder = root / relativeFolder;
  std::error_code made;
  fs::create_directories(folder, made);
  if (made) {
    error = folder.string() + ": " + made.message();
    return false;
  }
  const std::vector<std::string> outputs = OutputNames(entry.table);
  std::vector<LinkedFile> pictures;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    // The mesh files come first in the list of outputs. They are linked from the index page in the
    // root, the rest from views.html two folders down, hence the different starting folders.
    if (k < std::size(MeshFiles)) {
      entry.meshFiles.push_back(LinkedFileFrom(root, outputs[k]));
    } else {
      pictures.push_back(LinkedFileFrom(folder, outputs[k]));
    }
  }
  std::string sheetName;
  if (!settings_.sheetMaker.empty()) {
    int status = 0;
    const std::string output =
        RunToEnd(settings_.sheetMaker, {"-o", folder.string(), "--", entry.table}, status);
    sheetName = fs::path(SheetName(folder.string(), entry.table)).filename().string();
    if (status == 0) {
      entry.sheet = UrlPath(relativeFolder + "/" + sheetName);
    } else {
      // A missing sheet does not stop the report: the reason goes into the entry, and the views
      // page is still written with the sheet name cleared.
      entry.sheetNote = status < 0 && output.empty() ? "outline-extrude-sheet could not be run"
                                                     : LastLine(output);
      sheetName.clear();
    }
  }
  entry.viewsPage = relativeFolder + "/views.html";
  return ReplaceFileWithText((folder / "views.html").string(),
                             ViewsPage(entry.table, UrlPath(sheetName), pictures), error);
}

bool BatchReport::End(const BatchTally& tally, std::string& error) {
  return WritePage(tally, true, error);
}

bool BatchReport::WritePage(const BatchTally& tally, bool over, std::string& error) {
  ReportSummary summary;
  summary.tally = tally;
  summary.jobs = settings_.jobs;
  summary.over = over;
  // One reading of the clock serves both the elapsed time shown and the limit on rewriting, and
  // End's call through here ignores that limit.
  lastWrite_ = Clock::now();
  summary.seconds = std::chrono::duration<double>(lastWrite_ - start_).count();
  return ReplaceFileWithText((fs::path(settings_.folder) / "index.html").string(),
                             ReportPage(summary, entries_), error);
}

}  // namespace outline_extrude::batch
