// Scratch directories for tests that write files: each one a fresh directory under the
// system's temporary folder, removed with everything in it when the object goes; and the
// hidden entries a run left in a directory.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace outline_extrude {

class ScratchDirectory {
 public:
  // Creates <temporary folder>/<prefix>XXXXXX; throws when it cannot.
  explicit ScratchDirectory(const std::string& prefix);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // The path of `name` inside this directory.
  std::string File(const std::string& name) const;

  // The names of the regular files directly inside that start with `prefix`.
  std::set<std::string> RegularFiles(const std::string& prefix = "") const;

 private:
  std::filesystem::path path_;
};

// The names of the hidden entries (starting with '.') of `directory`: the temporary
// files a run left behind.
std::vector<std::string> HiddenEntries(const std::filesystem::path& directory);

}  // namespace outline_extrude
