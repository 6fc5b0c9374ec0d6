// Scratch directories for tests that write files: each one a fresh directory under the
// system's temporary folder, removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <set>
#include <string>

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

}  // namespace outline_extrude
