// Safe outputs: whatever stands at an output's name, whatever limit the run hits and
// whatever signal arrives, an output's name holds the earlier file or the complete new
// one, never a cut file, and the run ends in its own exit code. The built program runs
// with DISPLAY unset, so a run that gets past its mesh files stops at its first picture
// (stage 9); the pictures' cases are in safe_output_render_test.
#include "output/replacement_file.h"
#include "app/driver.h"
#include "app/view_sweep.h"
#include "input/outline_table_reader.h"
#include "mesh/prism_builder.h"
#include "support/address_sanitizer.h"
#include "support/case_names.h"
#include "support/file_contents.h"
#include "support/run_program.h"
#include "support/scoped_process_state.h"
#include "support/scratch_directory.h"
#include "support/small_disk.h"
#include "support/temporary_file_swapper.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>
#include <vtkSmartPointer.h>
#include <vtkXMLPolyDataReader.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace outline_extrude {

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

const char* const MeshExtensions[] = {".stl", ".ply", ".vtk", ".vtp"};
constexpr int StageOfFirstPicture = -109;

// `pairs` outlines of two rows: many points, no triangle.
std::string PointPairsTable(int pairs) {
  std::string table = "x,y,z\n";
  for (int pair = 0; pair < pairs; ++pair) table += "1,2,3\n4,5,6\n\n";
  return table;
}

// How the converter runs on t.csv in `directory`: without a display.
ProgramRun RunIn(const fs::path& directory) {
  ProgramRun run;
  run.directory = directory;
  run.display = "";
  return run;
}

// Starts the converter on t.csv in `directory`.
class Conversion : public RunningProgram {
 public:
  explicit Conversion(const ProgramRun& run)
      : RunningProgram(OUTLINE_EXTRUDE_EXECUTABLE, {"t.csv"}, run) {}
};

ProgramResult Convert(const fs::path& directory, std::vector<std::pair<int, rlim_t>> limits = {},
                      std::optional<uid_t> user = std::nullopt) {
  ProgramRun run = RunIn(directory);
  run.limits = std::move(limits);
  run.userId = user;
  return Conversion(run).Wait();
}

int StatusOf(int exitCode) { return ExitStatusFor(exitCode); }

// The four mesh files of `table` as a run with nothing in the way writes them.
std::vector<std::string> CompleteMeshFiles(const std::string& table) {
  const ScratchDirectory directory("safe_output_reference_");
  WriteFile(directory.Path() / "t.csv", table);
  std::vector<std::string> files;
  if (Convert(directory.Path()).exitStatus != StatusOf(StageOfFirstPicture)) return files;
  for (const char* extension : MeshExtensions) {
    files.push_back(ReadFile(directory.Path() / (std::string("t_3D") + extension)));
  }
  return files;
}

// Writes a short stand-in for an earlier run's file at each mesh file's name in
// `directory`, owned by `owner` with `mode`; returns their texts.
std::vector<std::string> WriteEarlierMeshFiles(const fs::path& directory, uid_t owner,
                                               fs::perms mode) {
  std::vector<std::string> texts;
  for (const char* extension : MeshExtensions) {
    const fs::path path = directory / (std::string("t_3D") + extension);
    texts.push_back(std::string("an earlier t_3D") + extension + "\n");
    WriteFile(path, texts.back());
    fs::permissions(path, mode);
    if (chown(path.c_str(), owner, owner) != 0) texts.clear();
  }
  return texts;
}

// Whether the mesh files in `directory` hold `texts` (without printing whole files).
void ExpectMeshFiles(const fs::path& directory, const std::vector<std::string>& texts,
                     const char* which) {
  ASSERT_EQ(texts.size(), 4u);
  for (std::size_t file = 0; file < 4; ++file) {
    EXPECT_TRUE(ReadFile(directory / (std::string("t_3D") + MeshExtensions[file])) == texts[file])
        << MeshExtensions[file] << " is not the " << which << " file";
  }
}

// The triangles of a mesh file as the library reads it back; -1 when it cannot.
vtkIdType TrianglesIn(const fs::path& file) {
  if (file.extension() == ".vtp") {
    auto reader = vtkSmartPointer<vtkXMLPolyDataReader>::New();
    reader->SetFileName(file.c_str());
    reader->Update();
    return reader->GetErrorCode() == 0 ? reader->GetOutput()->GetNumberOfPolys() : -1;
  }
  auto reader = vtkSmartPointer<vtkPolyDataReader>::New();
  reader->SetFileName(file.c_str());
  reader->Update();
  return reader->GetOutput() ? reader->GetOutput()->GetNumberOfPolys() : -1;
}

// The facets of an ASCII STL file and the element lines a PLY file's header promises
// against those it holds: both say whether the file is whole.
long CountOf(const std::string& text, const std::string& word) {
  long count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

// --- What stands at an output's name ---------------------------------------------------

// A symbolic link at an output's name is replaced by the new file; what it pointed to,
// a file outside the folder or the table itself, keeps every byte.
TEST(SafeOutput, SymbolicLinkAtAnOutputNameIsReplacedNotFollowed) {
  for (const char* extension : MeshExtensions) {
    SCOPED_TRACE(extension);
    const ScratchDirectory outside("safe_output_outside_");
    const ScratchDirectory directory("safe_output_");
    const std::string table = CircleTable(6);
    WriteFile(directory.Path() / "t.csv", table);
    WriteFile(outside.Path() / "precious.txt", "precious");
    const fs::path output = directory.Path() / (std::string("t_3D") + extension);
    fs::create_symlink(outside.Path() / "precious.txt", output);
    fs::create_symlink("t.csv", directory.Path() / "t_3D.vtk.csv");  // untouched bystander
    if (std::string(extension) == ".ply") {
      fs::remove(output);
      fs::create_symlink("t.csv", output);  // the table itself
    }

    EXPECT_EQ(Convert(directory.Path()).exitStatus, StatusOf(StageOfFirstPicture));
    EXPECT_EQ(ReadFile(outside.Path() / "precious.txt"), "precious");
    EXPECT_EQ(ReadFile(directory.Path() / "t.csv"), table);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(output)));
    EXPECT_EQ(TrianglesIn(directory.Path() / "t_3D.vtk"), 12 + 8);
  }
}

void MakeNamedPipe(const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }

void MakeSocket(const fs::path& path) {
  const int socketFile = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(socketFile, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(socketFile);
}

void MakeCharacterDevice(const fs::path& path) {
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "making a device node needs root";
  }
}

struct SpecialFileCase {
  const char* name;
  void (*make)(const fs::path& path);
  const char* extension;
  int exitCode;
};

void PrintTo(const SpecialFileCase& specialFileCase, std::ostream* out) {
  *out << specialFileCase.name;
}

const SpecialFileCase SpecialFileCases[] = {
    {"NamedPipeAtStl", MakeNamedPipe, ".stl", -105},
    {"NamedPipeAtPly", MakeNamedPipe, ".ply", -106},
    {"SocketAtVtk", MakeSocket, ".vtk", -107},
    {"DeviceAtVtp", MakeCharacterDevice, ".vtp", -108},
};

class SpecialFileAtOutputName : public testing::TestWithParam<SpecialFileCase> {};

// A pipe, socket or device at an output's name is never opened: no hang, nothing read
// or written; that output's stage fails at once and the special file stays.
TEST_P(SpecialFileAtOutputName, FailsItsStageWithoutOpeningIt) {
  const SpecialFileCase& special = GetParam();
  const ScratchDirectory directory("safe_output_");
  WriteFile(directory.Path() / "t.csv", CircleTable(6));
  const fs::path output = directory.Path() / (std::string("t_3D") + special.extension);
  special.make(output);
  if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure()) return;
  const fs::file_type type = fs::symlink_status(output).type();

  const ProgramResult result = Conversion(RunIn(directory.Path())).Wait(seconds(30));
  EXPECT_FALSE(result.timedOut) << "the run hung on the special file";
  EXPECT_EQ(result.exitStatus, StatusOf(special.exitCode));
  EXPECT_NE(result.standardError.find("named pipe, socket or device"), std::string::npos)
      << result.standardError;
  EXPECT_EQ(fs::symlink_status(output).type(), type);
  EXPECT_TRUE(HiddenEntries(directory.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecialFileAtOutputName, testing::ValuesIn(SpecialFileCases),
                         NamedAfterCase());

// An output the user may not write, stale (an earlier run's file of this very mesh, as
// the file check would accept it) or foreign (another mesh's), fails its stage and keeps
// every byte. Runs as nobody in a folder nobody owns; the files belong to root.
TEST(SafeOutput, ReadOnlyOutputFailsItsStageAndStaysAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  struct ReadOnlyCase {
    const char* name;
    std::string earlierTable;  // what the read-only t_3D.ply was written from
  };
  const ReadOnlyCase cases[] = {{"Stale", CircleTable(6, /*green=*/true)},
                                {"Foreign", CircleTable(9)}};
  for (const ReadOnlyCase& readOnly : cases) {
    SCOPED_TRACE(readOnly.name);
    const ScratchDirectory directory("safe_output_");
    WriteFile(directory.Path() / "t.csv", readOnly.earlierTable);
    ASSERT_EQ(Convert(directory.Path()).exitStatus, StatusOf(StageOfFirstPicture));
    const fs::path ply = directory.Path() / "t_3D.ply";
    const std::string earlier = ReadFile(ply);
    fs::permissions(ply, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const char* other : {"t_3D.stl", "t_3D.vtk", "t_3D.vtp"})
      fs::remove(directory.Path() / other);
    WriteFile(directory.Path() / "t.csv", CircleTable(6));
    ASSERT_EQ(chown(directory.Path().c_str(), NobodyId, NobodyId), 0);

    const ProgramResult result = Convert(directory.Path(), {}, NobodyId);
    if (!result.started) GTEST_SKIP() << "nobody cannot run " << OUTLINE_EXTRUDE_EXECUTABLE;
    EXPECT_EQ(result.exitStatus, StatusOf(-106));
    EXPECT_NE(result.standardError.find("t_3D.ply: cannot replace it"), std::string::npos)
        << result.standardError;
    EXPECT_EQ(ReadFile(ply), earlier);
    EXPECT_TRUE(HiddenEntries(directory.Path()).empty());
  }
}

// A name may hold any byte; the message that names it is still one line, and the
// terminal gets no control character from it ("e<ESC>]0;owned<BEL><LF>.csv" would set
// the terminal's title and split the line).
TEST(SafeOutput, ControlCharactersInAnOutputNameAreEscapedInItsMessage) {
  const ScratchDirectory directory("safe_output_");
  const std::string table = "e\x1b]0;owned\x07\n.csv";
  WriteFile(directory.Path() / table, CircleTable(6));
  fs::create_directory(directory.Path() / "e\x1b]0;owned\x07\n_3D.stl");

  const ProgramResult result =
      RunningProgram(OUTLINE_EXTRUDE_EXECUTABLE, {table}, RunIn(directory.Path())).Wait();
  EXPECT_EQ(result.exitStatus, StatusOf(-105));
  EXPECT_EQ(result.standardError,
            "outline-extrude: e\\x1b]0;owned\\x07\\x0a_3D.stl: a directory has this name: not "
            "written\n");
}

// --- Temporary files that another user moves or replaces --------------------------------

// The owner of a folder that root converted swapped a temporary file for a link to root's
// file while a picture rendered: the writer opened the temporary name, and root's file
// became a JPEG. The writer now reaches the temporary file through its descriptor, and a
// temporary name that no longer names it is never put in place: whether the temporary file
// was replaced by a link or moved away, the link's target keeps its bytes, the output's
// name is not taken, and a message says why.
TEST(SafeOutput, SwappedTemporaryFileIsNeitherWrittenThroughNorPutInPlace) {
  const struct {
    const char* name;
    void (*swap)(const fs::path& temporary, const fs::path& victim);
  } cases[] = {
      {"ReplacedByALink",
       [](const fs::path& temporary, const fs::path& victim) {
         fs::remove(temporary);
         fs::create_symlink(victim, temporary);
       }},
      {"MovedAway",
       [](const fs::path& temporary, const fs::path&) {
         fs::rename(temporary, temporary.parent_path() / "moved");
       }},
      // Removed by the cleanup of a batch whose converter was killed: the .ply's stage
      // once failed without a word.
      {"Removed", [](const fs::path& temporary, const fs::path&) { fs::remove(temporary); }},
  };
  for (const auto& swapCase : cases) {
    SCOPED_TRACE(swapCase.name);
    const ScratchDirectory directory("safe_output_");
    const ScratchDirectory outside("safe_output_outside_");
    const fs::path victim = outside.Path() / "victim";
    WriteFile(victim, "precious");
    const std::string output = directory.File("t_3D.stl");
    testing::internal::CaptureStderr();
    {
      ReplacementFile file(output);
      ASSERT_TRUE(file.IsUsable());
      ASSERT_EQ(HiddenEntries(directory.Path()).size(), 1u);
      swapCase.swap(directory.Path() / HiddenEntries(directory.Path())[0], victim);
      std::ofstream(file.WritePath()) << "solid new\nendsolid new\n";
      EXPECT_FALSE(file.PutInPlace());
    }
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_FALSE(fs::exists(fs::symlink_status(output)));
    EXPECT_TRUE(HiddenEntries(directory.Path()).empty());
    EXPECT_NE(messages.find("t_3D.stl: its temporary file was moved or replaced while it was "
                            "written"),
              std::string::npos)
        << messages;
  }
}

// The same swap as a race, as the folder's owner would run it: nobody swaps every temporary
// .stl or .ply file in a folder of theirs for a link to root's private file, as fast as
// possible, while root converts the folder. Root's file keeps its bytes and no output is a
// link; the run fails the swapped file's stage with a message (or, had nobody been too slow,
// writes real files). The .ply is written through a private link and read back for its
// check, both by descriptor.
TEST(SafeOutput, TemporaryFilesSwappedByTheFolderOwnerNeverLeadRootElsewhere) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the swapper as another user";
  const std::string table = CircleTable(60000);  // an .stl of some 50 MB, a .ply of 9 MB
  for (const char* extension : {".stl", ".ply"}) {
    SCOPED_TRACE(extension);
    const ScratchDirectory directory("safe_output_");
    const ScratchDirectory rootsOwn("safe_output_root_");  // mode 700
    const fs::path victim = rootsOwn.Path() / "secret";
    WriteFile(victim, "root's secret\n");
    WriteFile(directory.Path() / "t.csv", table);
    ASSERT_EQ(chown(directory.Path().c_str(), NobodyId, NobodyId), 0);
    TemporaryFileSwapper swapper(directory.Path(), NobodyId, extension, victim);
    const ProgramResult result = Convert(directory.Path());
    const int swaps = swapper.Stop();

    EXPECT_GT(swaps, 0) << "the swapper never caught a temporary file";
    EXPECT_TRUE(ReadFile(victim) == "root's secret\n") << "root's file was written through a link";
    for (const auto& entry : fs::directory_iterator(directory.Path())) {
      EXPECT_FALSE(entry.is_symlink() && entry.path().filename().string()[0] != '.')
          << entry.path() << " is a link";
    }
    const int swappedStage = std::string(extension) == ".stl" ? -105 : -106;
    EXPECT_TRUE(result.exitStatus == StatusOf(swappedStage) ||
                result.exitStatus == StatusOf(StageOfFirstPicture))
        << "status " << result.exitStatus << ": " << result.standardError;
    if (result.exitStatus == StatusOf(swappedStage)) {
      EXPECT_NE(result.standardError.find("its temporary file was"), std::string::npos)
          << result.standardError;
    }
  }
}

// --- Full disks, quotas and folders that refuse new files ----------------------------------

struct FullDiskCase {
  const char* name;
  std::uintmax_t inodes;  // 0: tmpfs's default
  void (*fill)(const SmallDisk& disk);
  const char* message;  // part of what standard error says
};

void PrintTo(const FullDiskCase& fullDiskCase, std::ostream* out) { *out << fullDiskCase.name; }

// A quota refuses blocks or inodes as a full disk does; a small tmpfs stands in for both.
const FullDiskCase FullDiskCases[] = {
    {"OutOfBlocks", 0, [](const SmallDisk& disk) { disk.LeaveFree(0); }, "disk space"},
    {"OutOfInodes", 64, [](const SmallDisk& disk) { disk.UseUpInodes(); },
     "t_3D.stl: cannot create a temporary file beside it: No space left on device"},
};

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

// Whether no block or no inode is left, the .stl's stage fails with a message and every
// earlier output keeps its bytes: no fallback to writing in place, which would have let the
// writer delete the earlier .stl as it ran out of room.
TEST_P(FullDisk, FailsTheStlStageAndKeepsTheEarlierOutputs) {
  const FullDiskCase& full = GetParam();
  const SmallDisk disk(1 << 20, full.inodes);
  if (!disk.IsMounted()) GTEST_SKIP() << NoSmallDisk;
  WriteFile(disk.Path() / "t.csv", CircleTable(300));
  const std::vector<std::string> earlier =
      WriteEarlierMeshFiles(disk.Path(), 0, fs::perms::owner_read | fs::perms::owner_write);
  full.fill(disk);

  const ProgramResult result = Convert(disk.Path());
  EXPECT_EQ(result.exitStatus, StatusOf(-105));
  EXPECT_NE(result.standardError.find(full.message), std::string::npos) << result.standardError;
  ExpectMeshFiles(disk.Path(), earlier, "earlier");
  EXPECT_TRUE(HiddenEntries(disk.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(SafeOutput, FullDisk, testing::ValuesIn(FullDiskCases), NamedAfterCase());

// VTK's own message of a full disk went into a file or a pipe with colour codes (ESC[31m ...
// ESC[0m) whenever $TERM named a colour terminal. Only a terminal gets them.
TEST(SafeOutput, LibraryMessageIntoAPipeCarriesNoColourCodes) {
  const ScopedEnvironmentVariable colourTerminal("TERM", "xterm-256color");
  const SmallDisk disk(1 << 20, 0);
  if (!disk.IsMounted()) GTEST_SKIP() << NoSmallDisk;
  WriteFile(disk.Path() / "t.csv", CircleTable(300));
  disk.LeaveFree(0);

  const ProgramResult result = Convert(disk.Path());
  EXPECT_EQ(result.exitStatus, StatusOf(-105));
  EXPECT_NE(result.standardError.find("vtkSTLWriter"), std::string::npos) << result.standardError;
  EXPECT_EQ(result.standardError.find('\x1b'), std::string::npos) << result.standardError;
}

struct InPlaceCase {
  const char* name;
  std::vector<std::pair<int, rlim_t>> limits;
  bool diskFull;
  int exitCode;
  const char* message;  // part of what standard error says
  bool replaced;        // the mesh files are the new ones; else the earlier ones
};

void PrintTo(const InPlaceCase& inPlaceCase, std::ostream* out) { *out << inPlaceCase.name; }

const InPlaceCase InPlaceCases[] = {
    {"EveryMeshFileFits", {}, false, StageOfFirstPicture, "", true},
    // `ulimit -f 2` once left a cut .stl under its name.
    {"FileSizeLimitKeepsTheEarlierFile", {{RLIMIT_FSIZE, 2048}}, false, -105, "", false},
    {"FullDiskKeepsTheEarlierFile",
     {},
     true,
     -105,
     "t_3D.stl: no room to write it in place",
     false},
};

class FolderThatRefusesNewFiles : public testing::TestWithParam<InPlaceCase> {};

// A folder to which nobody may add no file, holding nobody's writable outputs: they are written
// in place, once the new file is complete in $TMPDIR and room for it is reserved, so that a
// size limit or a full disk fails the stage with the earlier file whole. Nothing is left in
// $TMPDIR, and the files stay the same files (owner, inode).
TEST_P(FolderThatRefusesNewFiles, WritesInPlaceOnlyWhatFits) {
  const InPlaceCase& inPlace = GetParam();
  const SmallDisk disk(1 << 20);  // root's, mode 755
  if (!disk.IsMounted()) GTEST_SKIP() << NoSmallDisk;
  const std::string table = CircleTable(300);
  const std::vector<std::string> complete = CompleteMeshFiles(table);
  ASSERT_EQ(complete.size(), 4u);
  const ScratchDirectory elsewhere("safe_output_tmpdir_");
  ASSERT_EQ(chown(elsewhere.Path().c_str(), NobodyId, NobodyId), 0);
  const ScopedEnvironmentVariable temporaryFolder("TMPDIR", elsewhere.Path().string());
  WriteFile(disk.Path() / "t.csv", table);
  const std::vector<std::string> earlier =
      WriteEarlierMeshFiles(disk.Path(), NobodyId, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(earlier.size(), 4u);
  struct stat before {};
  ASSERT_EQ(stat((disk.Path() / "t_3D.stl").c_str(), &before), 0);
  if (inPlace.diskFull) disk.LeaveFree(0);

  const ProgramResult result = Convert(disk.Path(), inPlace.limits, NobodyId);
  if (!result.started) GTEST_SKIP() << "nobody cannot run " << OUTLINE_EXTRUDE_EXECUTABLE;
  EXPECT_EQ(result.exitStatus, StatusOf(inPlace.exitCode));
  EXPECT_NE(result.standardError.find(inPlace.message), std::string::npos) << result.standardError;
  ExpectMeshFiles(disk.Path(), inPlace.replaced ? complete : earlier,
                  inPlace.replaced ? "new" : "earlier");
  struct stat after {};
  ASSERT_EQ(stat((disk.Path() / "t_3D.stl").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, NobodyId);
  EXPECT_TRUE(fs::is_empty(elsewhere.Path()));
  EXPECT_TRUE(HiddenEntries(disk.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(SafeOutput, FolderThatRefusesNewFiles, testing::ValuesIn(InPlaceCases),
                         NamedAfterCase());

// A sticky world-writable folder (1777, as /tmp) lets nobody replace root's outputs by a
// rename, though they are writable (0666): they are written in place, and stay root's.
TEST(SafeOutput, StickyFolderWithAnotherUsersWritableOutputsIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  const ScratchDirectory directory("safe_output_");
  fs::permissions(directory.Path(), fs::perms::all | fs::perms::sticky_bit);
  const std::string table = CircleTable(6);
  const std::vector<std::string> complete = CompleteMeshFiles(table);
  ASSERT_EQ(complete.size(), 4u);
  WriteFile(directory.Path() / "t.csv", table);
  const auto everyone = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
  ASSERT_EQ(WriteEarlierMeshFiles(directory.Path(), 0, everyone).size(), 4u);

  const ProgramResult result = Convert(directory.Path(), {}, NobodyId);
  if (!result.started) GTEST_SKIP() << "nobody cannot run " << OUTLINE_EXTRUDE_EXECUTABLE;
  EXPECT_EQ(result.exitStatus, StatusOf(StageOfFirstPicture)) << result.standardError;
  ExpectMeshFiles(directory.Path(), complete, "new");
  for (const char* extension : MeshExtensions) {
    struct stat status {};
    ASSERT_EQ(stat(directory.File(std::string("t_3D") + extension).c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u) << extension;
    EXPECT_EQ(status.st_mode & 07777, 0666u) << extension;
  }
  EXPECT_TRUE(HiddenEntries(directory.Path()).empty());
}

// --- Owners, groups, permissions and ACLs ----------------------------------------------------

// What `command` prints on standard output.
std::string OutputOf(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      text.append(buffer, got);
    }
    pclose(pipe);
  }
  return text;
}

// What a replaced file must keep: owner, group, mode, ACL and a user attribute.
std::string KeptAttributesOf(const fs::path& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return "missing";
  char origin[64] = {};
  const ssize_t originLength = lgetxattr(path.c_str(), "user.origin", origin, sizeof origin - 1);
  return "owner " + std::to_string(status.st_uid) + ", group " + std::to_string(status.st_gid) +
         ", mode " + std::to_string(status.st_mode & 07777) + ", user.origin " +
         (originLength >= 0 ? origin : "none") + ", ACL\n" +
         OutputOf("getfacl --omit-header --numeric --absolute-names '" + path.string() + "'");
}

// Root converting nobody's folder once left root's 0644 files, so that nobody's next run
// failed (status 151), and dropped the ACL that let another user write the .ply. Each
// output keeps owner, group, mode, ACL and extended attributes, and the next run succeeds.
TEST(SafeOutput, RootReplacingAUsersOutputsKeepsTheirOwnerGroupModeAndAcls) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to convert another user's folder";
  const ScratchDirectory directory("safe_output_");
  WriteFile(directory.Path() / "t.csv", CircleTable(6));
  ASSERT_EQ(chown(directory.Path().c_str(), NobodyId, NobodyId), 0);
  const ProgramResult usersRun = Convert(directory.Path(), {}, NobodyId);
  if (!usersRun.started) GTEST_SKIP() << "nobody cannot run " << OUTLINE_EXTRUDE_EXECUTABLE;
  ASSERT_EQ(usersRun.exitStatus, StatusOf(StageOfFirstPicture));
  const fs::path stl = directory.Path() / "t_3D.stl";
  const fs::path ply = directory.Path() / "t_3D.ply";
  const fs::path vtk = directory.Path() / "t_3D.vtk";
  const fs::path vtp = directory.Path() / "t_3D.vtp";
  if (std::system(("setfacl -m u:daemon:rw '" + ply.string() + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "setfacl failed: Debian's acl package is missing, or " << directory.Path()
                 << "'s file system keeps no ACLs";
  }
  ASSERT_EQ(chmod(stl.c_str(), 0640), 0);
  ASSERT_EQ(lsetxattr(vtk.c_str(), "user.origin", "maps", 4, 0), 0) << std::strerror(errno);
  ASSERT_EQ(chmod(vtk.c_str(), 0600), 0);
  ASSERT_EQ(chown(vtp.c_str(), NobodyId, 1), 0);  // group daemon, which nobody is not in
  std::vector<std::string> kept;
  for (const fs::path& path : {stl, ply, vtk, vtp}) kept.push_back(KeptAttributesOf(path));

  ASSERT_EQ(Convert(directory.Path()).exitStatus, StatusOf(StageOfFirstPicture));
  std::vector<std::string> after;
  for (const fs::path& path : {stl, ply, vtk, vtp}) after.push_back(KeptAttributesOf(path));
  EXPECT_EQ(after, kept);
  EXPECT_EQ(Convert(directory.Path(), {}, NobodyId).exitStatus, StatusOf(StageOfFirstPicture));
}

// Root's first conversion of nobody's folder made root:root outputs, so that nobody's next
// run failed (status 151, "cannot replace it"). New outputs now take the folder's owner and
// group when root makes them.
TEST(SafeOutput, RootsNewOutputsInAUsersFolderTakeTheFolderOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to convert another user's folder";
  const ScratchDirectory directory("safe_output_");
  WriteFile(directory.Path() / "t.csv", CircleTable(6));
  ASSERT_EQ(chown(directory.Path().c_str(), NobodyId, NobodyId), 0);

  ASSERT_EQ(Convert(directory.Path()).exitStatus, StatusOf(StageOfFirstPicture));
  for (const char* extension : MeshExtensions) {
    const fs::path path = directory.Path() / (std::string("t_3D") + extension);
    struct stat status {};
    ASSERT_EQ(lstat(path.c_str(), &status), 0) << path;
    EXPECT_EQ(status.st_uid, NobodyId) << path;
    EXPECT_EQ(status.st_gid, NobodyId) << path;
  }
  const ProgramResult usersRun = Convert(directory.Path(), {}, NobodyId);
  if (!usersRun.started) GTEST_SKIP() << "nobody cannot run " << OUTLINE_EXTRUDE_EXECUTABLE;
  EXPECT_EQ(usersRun.exitStatus, StatusOf(StageOfFirstPicture)) << usersRun.standardError;
}

// --- Limits and signals ------------------------------------------------------------------

// Under a file-size limit the run fails the stage of the first file that does not fit,
// instead of being killed by SIGXFSZ: the files before it are complete, the cut one is
// gone, and no temporary file is left. Every stage that some limit can fail first is
// tried, on a prism table and on a table of points alone (where the .ply is the largest).
TEST(SafeOutput, FileSizeLimitFailsTheStageOfTheFileThatDoesNotFit) {
  for (const std::string& table : {CircleTable(300), PointPairsTable(3000)}) {
    const std::vector<std::string> complete = CompleteMeshFiles(table);
    ASSERT_EQ(complete.size(), 4u);
    std::size_t largestBefore = 0;
    for (std::size_t failing = 0; failing < 4; ++failing) {
      if (complete[failing].size() <= largestBefore) continue;  // no limit fails it first
      SCOPED_TRACE(MeshExtensions[failing]);
      const ScratchDirectory directory("safe_output_");
      WriteFile(directory.Path() / "t.csv", table);
      const ProgramResult result =
          Convert(directory.Path(), {{RLIMIT_FSIZE, complete[failing].size() - 1}});
      EXPECT_EQ(result.exitStatus, StatusOf(-(105 + static_cast<int>(failing))));
      for (std::size_t file = 0; file < 4; ++file) {
        const fs::path path = directory.Path() / (std::string("t_3D") + MeshExtensions[file]);
        if (file < failing) {
          EXPECT_EQ(ReadFile(path), complete[file]) << path;
        } else {
          EXPECT_FALSE(fs::exists(path)) << path;
        }
      }
      EXPECT_TRUE(HiddenEntries(directory.Path()).empty());
      largestBefore = std::max(largestBefore, complete[failing].size());
    }
  }
}

// Sends `signalNumber` to a run while its large .stl (of `table`) is written, and expects
// the process to end by that signal, its temporary file removed, the .stl of an earlier run
// whole and no later output begun.
void ExpectSignalWhileWritingLeavesNoTrace(const std::string& table, int signalNumber) {
  SCOPED_TRACE(strsignal(signalNumber));
  const ScratchDirectory directory("safe_output_");
  WriteFile(directory.Path() / "t.csv", table);
  WriteFile(directory.Path() / "t_3D.stl", "solid earlier\nendsolid earlier\n");

  Conversion program(RunIn(directory.Path()));
  bool writing = false;  // the temporary .stl has begun to fill
  for (int wait = 0; wait < 3000 && !writing; ++wait) {
    for (const std::string& name : HiddenEntries(directory.Path())) {
      std::error_code error;
      writing = writing || fs::file_size(directory.Path() / name, error) > 0;
    }
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(writing) << "the .stl was never begun";
  kill(program.Pid(), signalNumber);
  const ProgramResult result = program.Wait();

  EXPECT_EQ(result.signal, signalNumber);
  EXPECT_TRUE(HiddenEntries(directory.Path()).empty());
  EXPECT_EQ(ReadFile(directory.Path() / "t_3D.stl"), "solid earlier\nendsolid earlier\n");
  EXPECT_FALSE(fs::exists(directory.Path() / "t_3D.ply"));
}

// SIGTERM, SIGINT or SIGHUP while a large .stl is written: the process ends by that
// signal, its temporary file is removed, and the .stl of an earlier run stays whole.
TEST(SafeOutput, SignalWhileWritingLeavesNoCutOrTemporaryFile) {
  const std::string table = CircleTable(60000);  // an .stl of some 50 MB
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    ExpectSignalWhileWritingLeavesNoTrace(table, signalNumber);
  }
}

// SIGQUIT, SIGXCPU (a CPU-time limit), SIGUSR1 and the other signals that end a process by
// default once left the hidden temporary file behind, as only SIGKILL or a crash should.
TEST(SafeOutput, EveryOtherEndingSignalWhileWritingLeavesNoTemporaryFile) {
  const std::string table = CircleTable(60000);
  for (const int signalNumber :
       {SIGQUIT, SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPIPE, SIGRTMIN}) {
    ExpectSignalWhileWritingLeavesNoTrace(table, signalNumber);
  }
}

// Two runs on one table at the same time: both get through their mesh files, and every
// file is whole, one run's or the other's.
TEST(SafeOutput, TwoRunsOnOneTableBothSucceed) {
  const ScratchDirectory directory("safe_output_");
  const int rows = 20000;
  WriteFile(directory.Path() / "t.csv", CircleTable(rows));
  Conversion first(RunIn(directory.Path()));
  Conversion second(RunIn(directory.Path()));
  EXPECT_EQ(first.Wait().exitStatus, StatusOf(StageOfFirstPicture));
  EXPECT_EQ(second.Wait().exitStatus, StatusOf(StageOfFirstPicture));

  const long triangles = 4L * rows - 4;
  EXPECT_EQ(CountOf(ReadFile(directory.Path() / "t_3D.stl"), "endfacet"), triangles);
  const std::string ply = ReadFile(directory.Path() / "t_3D.ply");
  EXPECT_NE(ply.find("element vertex " + std::to_string(2 * rows) + "\n"), std::string::npos);
  EXPECT_EQ(CountOf(ply, "\n3 "), triangles);
  EXPECT_EQ(TrianglesIn(directory.Path() / "t_3D.vtk"), triangles);
  EXPECT_EQ(TrianglesIn(directory.Path() / "t_3D.vtp"), triangles);
  EXPECT_TRUE(HiddenEntries(directory.Path()).empty());
}

// --- Memory -------------------------------------------------------------------------------

// The program starts with some 70 MiB of address space (its libraries); reading
// PointPairsTable(1500000) needs over 300 MiB more.
constexpr rlim_t ReadingAddressSpace = rlim_t{250} << 20;

// Out of memory while reading a table ends the run as that table failing to read, with
// a one-line message, instead of an abort.
TEST(SafeOutput, OutOfMemoryWhileReadingFailsTheReadStage) {
  if (UnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs an unlimited address space";
  const ScratchDirectory directory("safe_output_");
  WriteFile(directory.Path() / "t.csv", PointPairsTable(1500000));  // some 250 MB of mesh
  const ProgramResult result = Convert(directory.Path(), {{RLIMIT_AS, ReadingAddressSpace}});
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, StatusOf(-103));
  EXPECT_NE(result.standardError.find("outline-extrude: t.csv: out of memory\n"), std::string::npos)
      << result.standardError;
}

// The address space this process holds (its VmSize), in bytes.
rlim_t CurrentAddressSpace() {
  std::ifstream status("/proc/self/status");
  std::string key;
  for (rlim_t kib = 0; status >> key;) {
    if (key == "VmSize:" && status >> kib) return kib << 10;
  }
  return 0;
}

// Out of memory while turning the mesh for a view fails that view's JPEG (stage 9) with a
// message, after the mesh files: checked in a child process whose address space is cut
// to just above what it holds once the mesh is built.
TEST(SafeOutput, OutOfMemoryForTheRotatedCopyFailsTheJpegStage) {
  if (UnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs an unlimited address space";
  const ScratchDirectory directory("safe_output_");
  WriteFile(directory.Path() / "t.csv", PointPairsTable(1000000));  // 24 MB of positions
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  OutlineList outlines;
  ASSERT_TRUE(ReadOutlineTable(outlines, mesh, directory.File("t.csv")));
  ASSERT_TRUE(BuildPrismMesh(outlines, mesh));

  const pid_t child = fork();
  if (child == 0) {
    unsetenv("DISPLAY");
    const rlimit limit{CurrentAddressSpace() + (4 << 20), RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
    _exit(RunViewSweep(mesh, directory.File("t_3D")));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the sweep died by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 9);
  EXPECT_EQ(directory.RegularFiles("t_3D"), std::set<std::string>{});
}

}  // namespace

}  // namespace outline_extrude
