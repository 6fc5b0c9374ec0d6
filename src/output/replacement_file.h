// Replacement files: an output is written under a hidden temporary name in its own
// folder (".STEM.XXXXXX.EXT" for STEM.EXT, XXXXXX random) and put in place of its name by one
// rename, only once the write is known to be complete. Under an output's name there is only ever
// the earlier file or the complete new one, whatever happens to the write: a full disk, a size
// limit, a signal, two runs on one table. A symbolic link at the name is replaced, never followed.
// The temporary file is removed on every failure and on SIGINT, SIGTERM and SIGHUP (see
// run_interruption.h); only SIGKILL or a crash can leave one behind.
#pragma once

#include <string>

class ReplacementFile {
 public:
  // Prepares to replace `name`. Refuses it, with a message, when it is held by a
  // directory, a named pipe, a socket or a device (never opened), or by a file that this
  // user may not write (left as it is). Otherwise creates the temporary file; where the
  // folder takes no new file, the output is written in place, as a plain writer would.
  explicit ReplacementFile(const std::string& name);
  // Removes the temporary file unless it was put in place.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // False when the name was refused: the output's write fails with nothing touched.
  bool IsUsable() const { return usable_; }

  // Where the writer writes: the temporary file, or the name itself when in place.
  const std::string& WritePath() const { return writePath_; }

  // Renames the temporary file onto the name. False, with a message and the temporary
  // file removed, when that fails.
  bool PutInPlace();

 private:
  bool Refuses(const std::string& name);
  bool CreateTemporaryFile(const std::string& name);
  void RemoveTemporaryFile();

  std::string name_;
  std::string writePath_;
  bool usable_ = false;
  bool temporary_ = false;     // writePath_ is a temporary file of ours, not yet in place
  unsigned existingMode_ = 0;  // permissions of the regular file being replaced, if any
};
