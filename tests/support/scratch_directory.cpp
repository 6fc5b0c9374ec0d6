/*
 * Creates a uniquely named directory, lists what lies directly inside it and deletes the whole
 * tree on destruction.
 */
#include "support/scratch_directory.h"

#include <cstdlib>
#include <stdexcept>

namespace outline_extrude {

ScratchDirectory::ScratchDirectory(const std::string& prefix) {
  // mkdtemp replaces the six X's in place, so it needs a writable buffer, which afterwards holds
  // the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() { std::filesystem::remove_all(path_); }

std::string ScratchDirectory::File(const std::string& name) const {
  return (path_ / name).string();
}

std::set<std::string> ScratchDirectory::RegularFiles(const std::string& prefix) const {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    const std::string name = entry.path().filename().string();
    // An empty prefix matches every name, and a name shorter than the prefix matches none.
    // is_regular_file follows symbolic links, so a link to a regular file is listed too.
    if (entry.is_regular_file() && name.compare(0, prefix.size(), prefix) == 0) {
      names.insert(name);
    }
  }
  return names;
}

std::vector<std::string> HiddenEntries(const std::filesystem::path& directory) {
  std::vector<std::string> hidden;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    // directory_iterator skips "." and "..", so neither is reported.
    if (name[0] == '.') hidden.push_back(name);
  }
  return hidden;
}

}  // namespace outline_extrude
