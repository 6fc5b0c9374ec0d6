// Hostile input: tables that no pipeline should produce and paths that are no tables.
// Each case runs the built executable with DISPLAY unset (a run that gets past its mesh
// files stops at its first picture, stage 9) and must end in its exit code, with no crash
// or hang, adding to its directory only the files the design names and touching nothing
// else there. The hostile tables also go through ReadOutlineTable and BuildPrismMesh in a
// child process, whose peak memory must stay within a bound set by the table's size.
#include "app/driver.h"
#include "input/outline_table_reader.h"
#include "mesh/prism_builder.h"
#include "support/case_names.h"
#include "support/file_contents.h"
#include "support/run_program.h"
#include "support/scoped_process_state.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace outline_extrude {

namespace {

namespace fs = std::filesystem;

const std::string Header = "x,y,z,z2,group,r1,g1,b1,r2,g2,b2\n";

// A clockwise unit square, red below and blue above; fields are separated by
// `separator` and every row ends with `lineEnd`.
std::string SquareRows(char separator = ',', const std::string& lineEnd = "\n") {
  const char* const corners[4][2] = {{"0", "0"}, {"0", "1"}, {"1", "1"}, {"1", "0"}};
  std::string rows;
  for (const auto& corner : corners) {
    const char* const fields[] = {corner[0], corner[1], "0", "1", "3",  "255",
                                  "0",       "0",       "0", "0", "255"};
    for (const char* field : fields) rows += std::string(field) + separator;
    rows.back() = lineEnd[0];
    rows += lineEnd.substr(1);
  }
  return rows;
}

std::string BinaryGarbage() {
  std::mt19937 random(2024);  // its raw output is the same everywhere
  std::string bytes(1 << 20, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string NulSeparators() { return Header + SquareRows('\0'); }

// The second row starts with a NUL: it is an outline break, leaving outlines of one and
// two rows, which are passed over.
std::string NulStartsARow() {
  std::string table = Header + SquareRows();
  table.insert(table.find('\n', Header.size()) + 1, 1, '\0');
  return table;
}

std::string Utf8ByteOrderMark() { return "\xEF\xBB\xBF" + Header + SquareRows(); }

// Every character takes two bytes, so every line after the first starts with a NUL.
std::string Utf16LittleEndian() {
  std::string table = "\xFF\xFE";
  for (const char c : Header + SquareRows()) table += std::string{c, '\0'};
  return table;
}

// The header ends with a CR too: the whole file is one line, the header.
std::string CarriageReturnLineEnds() {
  std::string table = Header + SquareRows();
  std::replace(table.begin(), table.end(), '\n', '\r');
  return table;
}

// 50 MiB of digits on one line (a number far beyond double range), then the square.
std::string FiftyMegabyteLine() {
  return Header + std::string(50 << 20, '9') + "\n" + SquareRows();
}

std::string TenThousandFields() {
  std::string table = Header;
  for (const char* corner : {"0,0", "0,1", "1,1", "1,0"}) {
    table += std::string(corner) + ",0,1,3,255,0,0,0,0,255";
    for (int field = 11; field < 10000; ++field) table += ",7";
    table += "\n";
  }
  return table;
}

// A clockwise hexagon whose group column holds numbers outside the integer syntax.
const char* const OddGroups[] = {"1e999", "-1e999", "nan", "inf", "0x1p3", "99999999999999999999"};

std::string OddNumbersInGroupColumn() {
  const char* const corners[] = {"0,0", "0,2", "2,3", "4,2", "4,0", "2,-1"};
  std::string table = Header;
  for (int row = 0; row < 6; ++row) {
    table += std::string(corners[row]) + ",0,1," + OddGroups[row] + ",255,0,0\n";
  }
  return table;
}

constexpr int LargeOutlineRows = 200000;

// A clockwise circle of 200,000 rows: one outline, capped completely.
std::string LargeOutline() {
  std::string table = Header;
  char row[64];
  for (int corner = 0; corner < LargeOutlineRows; ++corner) {
    const double angle = -2.0 * M_PI * corner / LargeOutlineRows;
    std::snprintf(row, sizeof row, "%.3f,%.3f,0,1\n", 10000 * std::cos(angle),
                  10000 * std::sin(angle));
    table += row;
  }
  return table;
}

// A clockwise circle of 190 rows whose first corner lies 4.1e31 out along x, a spike
// that a float holds. The cap triangulation once sized a search grid by the extent and
// asked for 4 GiB here ("one coordinate far out", found by the fuzzer).
std::string OneCoordinateFarOut() {
  std::string table = Header + "41000000000000000000000000000000,0,0,10\n";
  char row[64];
  for (int corner = 1; corner < 190; ++corner) {
    const double angle = -2.0 * M_PI * corner / 190;
    std::snprintf(row, sizeof row, "%.3f,%.3f,0,10\n", 1000 * std::cos(angle),
                  1000 * std::sin(angle));
    table += row;
  }
  return table;
}

struct HostileCase {
  const char* name;
  std::string (*table)();
  int exitCode;
  long long rows;       // data rows read
  long long triangles;  // triangles built
  bool stlNameTaken;    // t_3D.stl is a directory, so the run stops right after the build
};

void PrintTo(const HostileCase& hostileCase, std::ostream* out) {
  *out << hostileCase.name << " (exit code " << hostileCase.exitCode << ")";
}

const std::set<std::string> MeshFiles = {"t_3D.stl", "t_3D.ply", "t_3D.vtk", "t_3D.vtp"};

const HostileCase HostileCases[] = {
    // Two lines of the noise happen to start with three numbers: outlines of one row.
    {"BinaryGarbage", BinaryGarbage, -109, 2, 0, false},
    {"NulBytesAsSeparators", NulSeparators, -109, 4, 12, false},
    {"NulByteStartsARow", NulStartsARow, -109, 3, 0, false},
    {"Utf8ByteOrderMarkBeforeHeader", Utf8ByteOrderMark, -109, 4, 12, false},
    {"Utf16File", Utf16LittleEndian, -104, 0, 0, false},
    {"CarriageReturnOnlyLineEnds", CarriageReturnLineEnds, -104, 0, 0, false},
    {"FiftyMegabyteLine", FiftyMegabyteLine, -109, 4, 12, false},
    {"TenThousandFields", TenThousandFields, -109, 4, 12, false},
    {"OddNumbersInGroupColumn", OddNumbersInGroupColumn, -109, 6, 20, false},
    {"OneCoordinateFarOut", OneCoordinateFarOut, -109, 190, 756, false},
    {"TwoHundredThousandRowOutline", LargeOutline, -105, LargeOutlineRows,
     4LL * LargeOutlineRows - 4, true},
};

// Type, size and modification time of every entry below `directory`.
using EntryState = std::tuple<fs::file_type, std::uintmax_t, fs::file_time_type>;
using Snapshot = std::map<std::string, EntryState>;

// Sizes and times are kept for regular files and directories only: a pipe's or a
// device's time moves with what others write to it. Symbolic links are not followed.
void AddToSnapshot(const fs::path& root, const fs::path& directory, Snapshot& entries) {
  for (const auto& entry : fs::directory_iterator(directory)) {
    const fs::file_status status = entry.symlink_status();
    EntryState state{status.type(), 0, fs::file_time_type{}};
    if (fs::is_regular_file(status)) std::get<1>(state) = entry.file_size();
    if (fs::is_regular_file(status) || fs::is_directory(status)) {
      std::get<2>(state) = entry.last_write_time();
    }
    entries[entry.path().lexically_relative(root).string()] = state;
    if (fs::is_directory(status)) AddToSnapshot(root, entry.path(), entries);
  }
}

Snapshot SnapshotOf(const fs::path& directory) {
  Snapshot entries;
  AddToSnapshot(directory, directory, entries);
  return entries;
}

// The names that `after` adds to `before`; fails the test when `after` lost or changed
// any entry of `before`.
std::set<std::string> AddedEntries(const Snapshot& before, const Snapshot& after) {
  std::set<std::string> added;
  for (const auto& [name, state] : after) {
    if (before.count(name) == 0) added.insert(name);
  }
  for (const auto& [name, state] : before) {
    EXPECT_TRUE(after.count(name) && after.at(name) == state) << name << " was touched";
  }
  return added;
}

// Runs the executable on `arguments` in `directory` with DISPLAY unset, as the user
// `userId` when it is set; returns its exit status, or -1 when it did not exit.
int RunExecutable(const fs::path& directory, const std::vector<std::string>& arguments,
                  std::optional<uid_t> userId = std::nullopt) {
  const ScopedUnsetDisplay noDisplay;
  ProgramRun run;
  run.directory = directory;
  run.userId = userId;
  return RunProgram(OUTLINE_EXTRUDE_EXECUTABLE, arguments, run);
}

// What ReadOutlineTable and BuildPrismMesh made of a table, measured in a child process.
struct PipelineResult {
  bool exited = false;
  long long rows = -1;
  long long triangles = -1;
  long long peakGrowthKiB = -1;  // growth of the child's peak resident set
};

long long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

PipelineResult ReadAndBuildInChild(const fs::path& table) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const long long peakBefore = PeakResidentKiB();
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    OutlineList outlines;
    long long figures[3] = {-1, -1, -1};
    if (ReadOutlineTable(outlines, mesh, table.string())) {
      figures[0] = mesh->GetNumberOfPoints() / 2;
      figures[1] = BuildPrismMesh(outlines, mesh) ? mesh->GetPolys()->GetNumberOfCells() : 0;
    }
    figures[2] = PeakResidentKiB() - peakBefore;
    const bool sent = write(channel[1], figures, sizeof figures) == sizeof figures;
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  long long figures[3] = {-1, -1, -1};
  const bool received = read(channel[0], figures, sizeof figures) == sizeof figures;
  close(channel[0]);
  int status = 0;
  PipelineResult result;
  result.exited = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0 && received;
  result.rows = figures[0];
  result.triangles = figures[1];
  result.peakGrowthKiB = figures[2];
  return result;
}

class HostileTable : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileTable, EndsInItsExitCodeWithBoundedMemory) {
  const HostileCase& hostileCase = GetParam();
  const ScratchDirectory directory("hostile_");
  const std::string table = hostileCase.table();
  WriteFile(directory.Path() / "t.csv", table);

  const PipelineResult result = ReadAndBuildInChild(directory.Path() / "t.csv");
  ASSERT_TRUE(result.exited) << "the reader or the builder crashed";
  EXPECT_EQ(result.rows, hostileCase.rows);
  EXPECT_EQ(result.triangles, hostileCase.triangles);
  // The mesh costs some 300 bytes per row of 25 (twice that under AddressSanitizer),
  // the reader's buffer about twice the longest line: far below 32 times the table.
  const long long boundKiB = 64 * 1024 + 32 * static_cast<long long>(table.size()) / 1024;
  EXPECT_LE(result.peakGrowthKiB, boundKiB)
      << "KiB of peak memory for a table of " << table.size() << " bytes";
  std::printf("%s: %zu bytes, peak memory grew by %lld KiB\n", hostileCase.name, table.size(),
              result.peakGrowthKiB);

  if (hostileCase.stlNameTaken) fs::create_directory(directory.Path() / "t_3D.stl");
  const Snapshot before = SnapshotOf(directory.Path());
  EXPECT_EQ(RunExecutable(directory.Path(), {"t.csv"}), ExitStatusFor(hostileCase.exitCode));
  const std::set<std::string> expectedFiles =
      hostileCase.exitCode == -109 ? MeshFiles : std::set<std::string>{};
  EXPECT_EQ(AddedEntries(before, SnapshotOf(directory.Path())), expectedFiles);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileTable, testing::ValuesIn(HostileCases), NamedAfterCase());

// Numbers outside the integer syntax end the row's reading at the group column (group
// 0), or stop the integer early: "1e999" is the group 1 followed by the separator "e".
// Every row keeps its corner.
TEST(HostileGroupColumn, ReadsEveryRowWithADefinedGroup) {
  const ScratchDirectory directory("hostile_");
  WriteFile(directory.Path() / "t.csv", OddNumbersInGroupColumn());
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  OutlineList outlines;
  ASSERT_TRUE(ReadOutlineTable(outlines, mesh, (directory.Path() / "t.csv").string()));
  const int expectedGroups[] = {1, -1, 0, 0, 0, 0};
  vtkDataArray* groups = mesh->GetPointData()->GetArray("Group");
  ASSERT_EQ(mesh->GetNumberOfPoints(), 12);
  for (vtkIdType point = 0; point < 12; ++point) {
    EXPECT_EQ(groups->GetTuple1(point), expectedGroups[point / 2]) << OddGroups[point / 2];
  }
}

void MakeDirectoryNamedCsv(const fs::path& directory) {
  fs::create_directory(directory / "x.csv");
  WriteFile(directory / "x.csv" / "t.csv", Header + SquareRows());
}

void MakeSymlinkLoop(const fs::path& directory) {
  fs::create_symlink("x.csv", directory / "x.csv");
}

// Unreadable to anyone but root: the run happens as nobody, who must reach the file.
void MakeUnreadableTable(const fs::path& directory) {
  WriteFile(directory / "x.csv", Header + SquareRows());
  fs::permissions(directory / "x.csv", fs::perms::none);
  fs::permissions(directory, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
}

void MakeCharacterDevice(const fs::path& directory) {
  fs::create_symlink("/dev/null", directory / "x.csv");
}

// Read until memory ran out, once.
void MakeLinkToDevZero(const fs::path& directory) {
  fs::create_symlink("/dev/zero", directory / "x.csv");
}

// With no writer, the run waited for one for ever.
void MakeNamedPipe(const fs::path& directory) {
  if (mkfifo((directory / "x.csv").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
}

struct PathCase {
  const char* name;
  void (*make)(const fs::path& directory);
  const char* argument;
  int exitCode;
  bool asNobody;  // when the test runs as root
};

const PathCase PathCases[] = {
    {"DirectoryNamedCsv", MakeDirectoryNamedCsv, "x.csv", -103, false},
    {"TableInMissingDirectory", nullptr, "missing/x.csv", -103, false},
    {"SymlinkLoop", MakeSymlinkLoop, "x.csv", -103, false},
    {"UnreadableTable", MakeUnreadableTable, "x.csv", -103, true},
    // A device is no table, not even /dev/null.
    {"CharacterDeviceCannotBeOpened", MakeCharacterDevice, "x.csv", -103, false},
    {"LinkToDevZeroIsNeverRead", MakeLinkToDevZero, "x.csv", -103, false},
    {"NamedPipeIsNoTable", MakeNamedPipe, "x.csv", -103, false},
};

void PrintTo(const PathCase& pathCase, std::ostream* out) {
  *out << pathCase.name << " (\"" << pathCase.argument << "\", exit code " << pathCase.exitCode
       << ")";
}

class NonTablePath : public testing::TestWithParam<PathCase> {};

TEST_P(NonTablePath, FailsItsStageAndWritesNothing) {
  const PathCase& pathCase = GetParam();
  const ScratchDirectory directory("hostile_");
  if (pathCase.make) pathCase.make(directory.Path());
  std::optional<uid_t> userId;
  if (pathCase.asNobody && geteuid() == 0) userId = NobodyId;

  const Snapshot before = SnapshotOf(directory.Path());
  const int status = RunExecutable(directory.Path(), {pathCase.argument}, userId);
  if (userId && status == ProgramDidNotStart) {
    GTEST_SKIP() << "root reads every file, and nobody cannot run " << OUTLINE_EXTRUDE_EXECUTABLE;
  }
  EXPECT_EQ(status, ExitStatusFor(pathCase.exitCode));
  EXPECT_EQ(AddedEntries(before, SnapshotOf(directory.Path())), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, NonTablePath, testing::ValuesIn(PathCases), NamedAfterCase());

}  // namespace

}  // namespace outline_extrude
