// Replacement files: an output is written under a hidden temporary name in its own
// folder (".STEM.XXXXXX.EXT" for STEM.EXT, XXXXXX random) and put in place of its name by one
// rename, only once the write is known to be complete, with the owner, group, permissions and
// extended attributes of the file it replaces (file_attributes.h). Under an output's name there
// is only ever the earlier file or the complete new one, whatever happens to the write: a full
// disk, a quota, a size limit, a signal, two runs on one table. A symbolic link at the name is
// replaced, never followed.
//
// Only where the folder refuses new files (no write permission, a read-only file system) or
// refuses the rename (a sticky folder and another user's file) is a writable earlier output
// overwritten in place: the new file is first written whole to a temporary file elsewhere
// ($TMPDIR, else /tmp), then room for it is reserved in the earlier file, and only then is the
// earlier file overwritten, with SIGINT, SIGTERM and SIGHUP held back until it is complete.
//
// The temporary file is removed on every failure and on SIGINT, SIGTERM and SIGHUP (see
// run_interruption.h); only SIGKILL or a crash can leave one behind.
#pragma once

#include <sys/stat.h>

#include <string>

namespace outline_extrude {

class ReplacementFile {
 public:
  // Prepares to replace `name`. Refuses it, with a message, when it is held by a
  // directory, a named pipe, a socket or a device (never opened), or by a file that this
  // user may not write (left as it is), or when no temporary file can be made (a full disk,
  // a quota, too many open files); then nothing is touched. Otherwise creates the temporary
  // file, in the output's folder or, where that folder takes no new file, elsewhere.
  explicit ReplacementFile(const std::string& name);
  // Removes the temporary file unless it was put in place.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // False when the name was refused (the output's write fails with nothing touched), and
  // once PutInPlace ran.
  bool IsUsable() const { return file_ >= 0; }

  // Where the writer writes: the temporary file.
  const std::string& WritePath() const { return writePath_; }

  // Puts the complete temporary file in place of the name, by rename or, where the folder
  // refuses that, by overwriting the earlier file. False, with a message, when that fails;
  // the temporary file is removed either way, and the earlier file keeps its bytes unless a
  // write error cut the overwrite short (the message says so).
  bool PutInPlace();

 private:
  bool Refuses();
  bool CreateTemporaryFile(const std::string& folder);
  void StartInPlace(int creationError);
  bool OpenEarlierFile();
  bool Rename();
  bool OverwriteEarlierFile();
  void RemoveTemporaryFile();

  std::string name_;
  std::string writePath_;
  int file_ = -1;           // the temporary file, open for reading and writing, until removed
  int earlierFile_ = -1;    // the earlier output, open for writing, when overwritten in place
  mode_t createdMode_ = 0;  // the temporary file's permissions as created, before made private
  bool isLink_ = false;     // a symbolic link stands at the name
  bool hasEarlier_ = false;
  struct stat earlier_ {};  // the regular file at the name, as first seen
};

}  // namespace outline_extrude
