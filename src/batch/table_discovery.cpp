#include "batch/table_discovery.h"

#include "names/output_names.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// What "FOLDER/*.csv" would match in a shell: a table name, not a hidden file.
bool IsListedTable(const fs::directory_entry& entry) {
  std::error_code ignored;
  const std::string name = entry.path().filename().string();
  return HasTableName(name) && name[0] != '.' && entry.is_regular_file(ignored);
}

// The tables in `folder` (and below it, when `recursive`), sorted by path; false when
// the folder could not be read to its end.
bool TablesInFolder(const fs::path& folder, bool recursive, std::vector<std::string>& tables) {
  std::vector<std::string> found;
  std::error_code error;
  auto keep = [&](const fs::directory_entry& entry) {
    if (IsListedTable(entry)) found.push_back(entry.path().string());
  };
  if (recursive) {
    const auto options = fs::directory_options::skip_permission_denied;
    for (fs::recursive_directory_iterator it(folder, options, error), end; !error && it != end;
         it.increment(error)) {
      keep(*it);
    }
  } else {
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      keep(*it);
    }
  }
  std::sort(found.begin(), found.end());
  tables.insert(tables.end(), found.begin(), found.end());
  return !error;
}

// The same file reached by two spellings ("a.csv", "./a.csv") gives the same key.
std::string IdentityOf(const std::string& tablePath) {
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(tablePath, error);
  return error ? fs::path(tablePath).lexically_normal().string() : canonical.string();
}

}  // namespace

std::vector<std::string> DiscoverTables(const std::vector<std::string>& paths, bool recursive,
                                        std::vector<std::string>& unreadable) {
  std::vector<std::string> candidates;
  for (const std::string& path : paths) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
      if (!TablesInFolder(path, recursive, candidates)) unreadable.push_back(path);
    } else {
      candidates.push_back(path);
    }
  }
  std::vector<std::string> tables;
  std::set<std::string> seen;
  for (const std::string& table : candidates) {
    if (seen.insert(IdentityOf(table)).second) tables.push_back(table);
  }
  return tables;
}

bool IsConverted(const std::string& tablePath) {
  std::error_code error;
  const fs::file_time_type tableTime = fs::last_write_time(tablePath, error);
  if (error || !HasTableName(tablePath)) return false;
  for (const std::string& output : OutputNames(tablePath)) {
    const fs::file_time_type outputTime = fs::last_write_time(output, error);
    if (error || outputTime <= tableTime) return false;  // newer, strictly
  }
  return true;
}

int ExistingOutputCount(const std::string& tablePath) {
  if (!HasTableName(tablePath)) return 0;
  const std::vector<std::string> outputs = OutputNames(tablePath);
  std::error_code error;
  return static_cast<int>(
      std::count_if(outputs.begin(), outputs.end(),
                    [&](const std::string& name) { return fs::is_regular_file(name, error); }));
}
