// Replacement files: an output is written under a hidden temporary name in its own
// folder (".STEM.XXXXXX.EXT" for STEM.EXT, XXXXXX random) and put in place of its name by one
// rename, only once the write is known to be complete, with the owner, group, permissions and
// extended attributes of the file it replaces (file_attributes.h). Under an output's name there
// is only ever the earlier file or the complete new one, whatever happens to the write: a full
// disk, a quota, a size limit, a signal, two runs on one table. A symbolic link at the name is
// replaced, never followed.
//
// The folder is opened once, and every step after that goes through descriptors: the name is
// looked at, the temporary file made and renamed relative to the folder's descriptor, and the
// writer reaches the temporary file through its own (descriptor_paths.h), never by its name.
// So another user who may write the folder can move or replace the temporary file, but never
// make the writer, a check or a rename reach any other file: such a swap fails the output.
//
// Only where the folder refuses new files (no write permission, a read-only file system) or
// refuses the rename (a sticky folder and another user's file) is a writable earlier output
// overwritten in place: the new file is first written whole to a temporary file elsewhere
// ($TMPDIR, else /tmp), then room for it is reserved in the earlier file, and only then is the
// earlier file overwritten, with the signals that end a run held back until it is complete.
//
// The temporary file is removed on every failure and on every signal that ends a run (see
// run_interruption.h); only SIGKILL or a crash can leave one behind.
#pragma once

#include <sys/stat.h>

#include <string>

namespace outline_extrude {

class ReplacementFile {
 public:
  // Prepares to replace `name`. Refuses it, with a message, when its folder cannot be
  // opened, when it is held by a directory, a named pipe, a socket or a device (never
  // opened), or by a file that this user may not write (left as it is), or when no temporary
  // file can be made (a full disk, a quota, too many open files); then nothing is touched.
  // Otherwise creates the temporary file, in the output's folder or, where that folder takes
  // no new file, elsewhere.
  explicit ReplacementFile(const std::string& name);
  // Removes the temporary file unless it was put in place.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // False when the name was refused (the output's write fails with nothing touched), and
  // once PutInPlace ran.
  bool IsUsable() const { return file_ >= 0; }

  // Where the writer writes: the temporary file, reached through its descriptor.
  const std::string& WritePath() const { return writePath_; }

  // The temporary file, open for reading and writing while usable.
  int Descriptor() const { return file_; }

  // Puts the complete temporary file in place of the name, by rename or, where the folder
  // refuses that, by overwriting the earlier file. False, with a message, when that fails or
  // when the temporary name no longer names the file written (moved or replaced meanwhile);
  // the temporary file is removed either way, and the earlier file keeps its bytes unless a
  // write error cut the overwrite short (the message says so).
  bool PutInPlace();

 private:
  bool OpenFolder();
  bool Refuses();
  bool CreateTemporaryFile(int folder);
  void StartInPlace(int creationError);
  bool OpenEarlierFile();
  bool GiveAttributes();
  bool TemporaryNameIsOurs() const;
  bool Rename();
  bool NoLinkWasRenamed();
  bool OverwriteEarlierFile();
  void RemoveTemporaryFile();
  int TemporaryFolder() const { return scratchFolder_ >= 0 ? scratchFolder_ : folder_; }

  std::string name_;
  std::string fileName_;       // the name's last component
  int folder_ = -1;            // the output's folder
  int scratchFolder_ = -1;     // where the temporary file is when the output is written in place
  std::string temporaryName_;  // the temporary file's name in its folder
  std::string writePath_;
  int file_ = -1;           // the temporary file, open for reading and writing, until removed
  int earlierFile_ = -1;    // the earlier output, open for writing, when overwritten in place
  mode_t createdMode_ = 0;  // the temporary file's permissions as created, before made private
  bool isLink_ = false;     // a symbolic link stands at the name
  bool hasEarlier_ = false;
  struct stat earlier_ {};  // the regular file at the name, as first seen
};

}  // namespace outline_extrude
