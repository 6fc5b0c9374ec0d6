#include "batch/table_discovery.h"

#include "names/output_names.h"

#include "batch/report_lines.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace outline_extrude::batch {

namespace fs = std::filesystem;

namespace {

// What "FOLDER/*.csv" would match in a shell: a table name, not a hidden file.
bool IsListedTable(const fs::directory_entry& entry) {
  std::error_code ignored;
  const std::string name = entry.path().filename().string();
  return HasTableName(name) && name[0] != '.' && entry.is_regular_file(ignored);
}

// Adds the tables in `folder` (and below it, when `recursive`) to `found`, and every
// folder that cannot be read to its end, and every linked sub-folder, to `discovery`.
void WalkFolder(const fs::path& folder, bool recursive, std::vector<std::string>& found,
                Discovery& discovery) {
  std::vector<fs::path> subFolders;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (IsListedTable(*it)) {
      found.push_back(it->path().string());
    } else if (recursive && it->is_directory(ignored)) {
      if (it->is_symlink(ignored)) {
        discovery.linkedFolders.push_back(it->path().string());
      } else {
        subFolders.push_back(it->path());
      }
    }
  }
  if (error) discovery.unreadable.push_back({folder.string(), ErrorText(error.value())});
  for (const fs::path& subFolder : subFolders) WalkFolder(subFolder, recursive, found, discovery);
}

}  // namespace

Discovery DiscoverTables(const std::vector<std::string>& paths, bool recursive) {
  Discovery discovery;
  std::set<std::string> seen;
  auto addTable = [&](const std::string& table) {
    if (seen.insert(TableIdentity(table)).second) discovery.tables.push_back(table);
  };
  for (const std::string& path : paths) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) {
      if (seen.insert(TableIdentity(path)).second) {
        discovery.badPaths.push_back({path, ErrorText(error.value())});
      }
    } else if (fs::is_directory(status)) {
      std::vector<std::string> found;
      WalkFolder(path, recursive, found, discovery);
      std::sort(found.begin(), found.end());
      for (const std::string& table : found) addTable(table);
    } else if (fs::is_regular_file(status)) {
      addTable(path);
    } else if (seen.insert(TableIdentity(path)).second) {
      // A named pipe would hold the checker and the converter in open().
      discovery.badPaths.push_back({path, "not a regular file or folder"});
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

}  // namespace outline_extrude::batch
