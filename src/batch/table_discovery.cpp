#include "batch/table_discovery.h"

#include "names/output_names.h"

#include "batch/report_lines.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace outline_extrude::batch {

namespace fs = std::filesystem;

namespace {

// What "FOLDER/*.csv" would match in a shell: a table name, not a hidden file.
bool HasListedName(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  return HasTableName(name) && name[0] != '.';
}

// Why the *.csv entry `entry`, no folder, cannot be a table; empty for a regular file.
// A dangling link or a link loop reads as ls reads it.
std::string NotATable(const fs::directory_entry& entry) {
  std::error_code error;
  const fs::file_status status = entry.status(error);
  if (error) return ErrorText(error.value());
  return fs::is_regular_file(status) ? "" : "not a regular file";
}

// Adds the tables in `folder` (and below it, when `recursive`) to `found`, each *.csv
// entry that cannot be a table to `bad`, and every folder that cannot be read to its
// end, and every linked sub-folder, to `discovery`.
void WalkFolder(const fs::path& folder, bool recursive, std::vector<std::string>& found,
                std::vector<PathProblem>& bad, Discovery& discovery,
                const std::function<bool()>& stopRequested) {
  std::vector<fs::path> subFolders;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (stopRequested && stopRequested()) return;
    std::error_code ignored;
    const bool isFolder = it->is_directory(ignored);
    if (!isFolder && HasListedName(*it)) {
      // A *.csv that is no regular file was passed over in silence.
      const std::string problem = NotATable(*it);
      if (problem.empty()) {
        found.push_back(it->path().string());
      } else {
        bad.push_back({it->path().string(), problem});
      }
    } else if (recursive && isFolder) {
      if (it->is_symlink(ignored)) {
        discovery.linkedFolders.push_back(it->path().string());
      } else {
        subFolders.push_back(it->path());
      }
    }
  }
  if (error) discovery.unreadable.push_back({folder.string(), ErrorText(error.value())});
  for (const fs::path& subFolder : subFolders) {
    WalkFolder(subFolder, recursive, found, bad, discovery, stopRequested);
  }
}

bool IsLater(const timespec& time, const timespec& than) {
  return time.tv_sec > than.tv_sec || (time.tv_sec == than.tv_sec && time.tv_nsec > than.tv_nsec);
}

}  // namespace

Discovery DiscoverTables(const std::vector<std::string>& paths, bool recursive,
                         const std::function<bool()>& stopRequested) {
  Discovery discovery;
  std::set<std::string> seen;
  auto addTable = [&](const std::string& table) {
    if (seen.insert(TableIdentity(table)).second) discovery.tables.push_back(table);
  };
  auto addBadPath = [&](const PathProblem& problem) {
    if (seen.insert(TableIdentity(problem.path)).second) discovery.badPaths.push_back(problem);
  };
  for (const std::string& path : paths) {
    if (stopRequested && stopRequested()) break;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) {
      addBadPath({path, ErrorText(error.value())});
    } else if (fs::is_directory(status)) {
      std::vector<std::string> found;
      std::vector<PathProblem> bad;
      WalkFolder(path, recursive, found, bad, discovery, stopRequested);
      std::sort(found.begin(), found.end());
      std::sort(bad.begin(), bad.end(),
                [](const PathProblem& a, const PathProblem& b) { return a.path < b.path; });
      for (const PathProblem& problem : bad) addBadPath(problem);
      for (const std::string& table : found) addTable(table);
    } else if (fs::is_regular_file(status)) {
      addTable(path);
    } else {
      // A named pipe would hold the checker and the converter in open().
      addBadPath({path, "not a regular file or folder"});
    }
  }
  return discovery;
}

std::string TableIdentity(const std::string& tablePath) {
  const fs::path path(tablePath);
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(folder, error);
  if (error) canonical = fs::absolute(folder, error).lexically_normal();
  return (canonical / path.filename()).string();
}

ConversionState ConversionStateOf(const std::string& tablePath, std::string& futureOutput) {
  struct stat table {};
  if (!HasTableName(tablePath) || stat(tablePath.c_str(), &table) != 0) {
    return ConversionState::NotDone;
  }
  const timespec& tableChanged =
      IsLater(table.st_ctim, table.st_mtim) ? table.st_ctim : table.st_mtim;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  ConversionState state = ConversionState::Done;
  for (const std::string& output : OutputNames(tablePath)) {
    struct stat file {};
    // A link or a folder at an output's name is no output: the converter replaces it.
    if (lstat(output.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
      return ConversionState::NotDone;
    if (IsLater(file.st_mtim, now)) {
      futureOutput = output;
      return ConversionState::FutureOutput;
    }
    if (!IsLater(file.st_mtim, tableChanged)) state = ConversionState::NotDone;  // strictly
  }
  return state;
}

int ExistingOutputCount(const std::string& tablePath) {
  if (!HasTableName(tablePath)) return 0;
  const std::vector<std::string> outputs = OutputNames(tablePath);
  std::error_code error;
  return static_cast<int>(
      std::count_if(outputs.begin(), outputs.end(),
                    [&](const std::string& name) { return fs::is_regular_file(name, error); }));
}

}  // namespace outline_extrude::batch
