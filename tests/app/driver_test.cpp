// Batch driver: exit codes and the files each run leaves, in-process through
// RunOutlineExtrude and end to end through the built executable. Every run happens in a
// fresh directory with DISPLAY unset, so no run can render: a good table writes its four
// mesh files and then fails at its first picture (stage 9). The picture stages are tested
// with the view sweep.
#include "app/driver.h"

#include "support/case_names.h"
#include "support/file_contents.h"
#include "support/read_back.h"
#include "support/run_program.h"
#include "support/scoped_process_state.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkXMLPolyDataReader.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace outline_extrude {

namespace {

// A clockwise unit square from height 0 to 1: eight points, twelve triangles.
const char* const GoodTable =
    "x,y,z,z2,group,r1,g1,b1,r2,g2,b2\n"
    "0,0,0,1,1,255,0,0,0,0,255\n"
    "0,1,0,1,1,255,0,0,0,0,255\n"
    "1,1,0,1,1,255,0,0,0,0,255\n"
    "1,0,0,1,1,255,0,0,0,0,255\n";

// Tables every run finds in its directory: good ones under several names, and the
// header-only fixture as h.csv.
const char* const GoodTableNames[] = {"t.csv", "DATA.CSV", ".csv"};

struct DriverCase {
  const char* name;
  std::vector<std::string> arguments;    // after the program name
  std::vector<std::string> directories;  // made in the run directory beforehand
  int exitCode;
  std::set<std::string> newFiles;  // what the run adds to its directory
};

void PrintTo(const DriverCase& driverCase, std::ostream* out) {
  *out << driverCase.name << " (exit code " << driverCase.exitCode << ")";
}

const std::set<std::string> MeshFilesOfT = {"t_3D.stl", "t_3D.ply", "t_3D.vtk", "t_3D.vtp"};

const DriverCase DriverCases[] = {
    {"NoArgument", {}, {}, 0, {}},
    {"CapitalExtensionStopsTheRun", {"DATA.CSV", "t.csv"}, {}, -102, {}},
    {"ThreeCharacters", {"abc", "t.csv"}, {}, -102, {}},
    {"CsvNotAtTheEnd", {"t.csv.bak"}, {}, -102, {}},
    {"MissingTable", {"missing.csv", "t.csv"}, {}, -103, {}},
    {"TableIsADirectory", {"folder.csv", "t.csv"}, {"folder.csv"}, -103, {}},
    {"HeaderOnlyTable", {"h.csv", "t.csv"}, {}, -104, {}},
    {"StlNameIsADirectory", {"t.csv"}, {"t_3D.stl"}, -105, {}},
    {"VtkNameIsADirectory", {"t.csv"}, {"t_3D.vtk"}, -107, {"t_3D.stl", "t_3D.ply"}},
    {"VtpNameIsADirectory", {"t.csv"}, {"t_3D.vtp"}, -108, {"t_3D.stl", "t_3D.ply", "t_3D.vtk"}},
    {"PlyNameIsADirectory", {"t.csv"}, {"t_3D.ply"}, -106, {"t_3D.stl"}},
    {"GoodTableWithoutDisplay", {"t.csv", "h.csv"}, {}, -109, MeshFilesOfT},
    {"CsvAloneIsNamedUnderscore3D",
     {".csv"},
     {},
     -109,
     {"_3D.stl", "_3D.ply", "_3D.vtk", "_3D.vtp"}},
};

// Runs each case in a fresh directory holding the tables above, with DISPLAY unset
// until the case ends.
class DriverRun : public testing::TestWithParam<DriverCase> {
 protected:
  void SetUp() override {
    for (const char* name : GoodTableNames) std::ofstream(directory_.File(name)) << GoodTable;
    std::filesystem::copy_file(std::string(OUTLINE_EXTRUDE_TEST_DATA) + "/header_only.csv",
                               directory_.File("h.csv"));
    for (const std::string& name : GetParam().directories) {
      std::filesystem::create_directory(directory_.File(name));
    }
    before_ = Entries();
  }

  std::set<std::string> Entries() const {
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(directory_.Path())) {
      entries.insert(entry.path().filename().string());
    }
    return entries;
  }
  std::set<std::string> NewEntries() const {
    std::set<std::string> added;
    for (const std::string& entry : Entries()) {
      if (before_.count(entry) == 0) added.insert(entry);
    }
    return added;
  }

  // The program name followed by the case's arguments.
  std::vector<const char*> ArgumentVector() const {
    std::vector<const char*> argv = {"outline-extrude"};
    for (const std::string& argument : GetParam().arguments) argv.push_back(argument.c_str());
    return argv;
  }

  ScratchDirectory directory_{"driver_"};

 private:
  const ScopedUnsetDisplay noDisplay_;
  std::set<std::string> before_;
};

// The mesh the driver wrote is the built prism, not an empty one.
void ExpectSquarePrism(const std::filesystem::path& vtpPath) {
  const vtkSmartPointer<vtkPolyData> mesh = ReadBack<vtkXMLPolyDataReader>(vtpPath.string());
  EXPECT_EQ(mesh->GetNumberOfPoints(), 8);
  EXPECT_EQ(mesh->GetNumberOfPolys(), 12);
}

TEST_P(DriverRun, InProcess) {
  const DriverCase& driverCase = GetParam();
  const ScopedWorkingDirectory inRunDirectory(directory_.Path());
  const std::vector<const char*> argv = ArgumentVector();
  EXPECT_EQ(RunOutlineExtrude(static_cast<int>(argv.size()), argv.data()), driverCase.exitCode);
  EXPECT_EQ(NewEntries(), driverCase.newFiles);
  if (driverCase.newFiles.count("t_3D.vtp")) ExpectSquarePrism(directory_.Path() / "t_3D.vtp");
}

TEST_P(DriverRun, Executable) {
  const DriverCase& driverCase = GetParam();
  ProgramRun inRunDirectory;
  inRunDirectory.directory = directory_.Path();
  EXPECT_EQ(RunProgram(OUTLINE_EXTRUDE_EXECUTABLE, driverCase.arguments, inRunDirectory),
            ExitStatusFor(driverCase.exitCode));
  EXPECT_EQ(NewEntries(), driverCase.newFiles);
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverRun, testing::ValuesIn(DriverCases), NamedAfterCase());

TEST(RunOutlineExtrude, ArgumentCountBelowOneIsMinusOne) {
  const char* const argv[] = {nullptr};
  EXPECT_EQ(RunOutlineExtrude(0, argv), -1);
  EXPECT_EQ(RunOutlineExtrude(-3, argv), -1);
}

// Started with standard input and standard error closed, the converter opened its
// earlier output to write it in place onto descriptor 2, and its message ("no new file can
// be made ...") went into that output. Run as nobody in root's folder, which takes no new
// file from nobody, under a file-size limit that the new .stl exceeds in the temporary
// folder: the .stl's stage fails and nobody's earlier .stl keeps its bytes.
TEST(RunOutlineExtrude, StartedWithStandardErrorClosedWritesNoMessageIntoAnOutput) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  const ScratchDirectory directory("driver_");
  std::filesystem::permissions(directory.Path(), std::filesystem::perms::owner_all |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::group_exec |
                                                     std::filesystem::perms::others_read |
                                                     std::filesystem::perms::others_exec);
  WriteFile(directory.Path() / "t.csv", GoodTable);
  const std::string earlier = "solid earlier\nendsolid earlier\n";
  const std::filesystem::path stl = directory.Path() / "t_3D.stl";
  WriteFile(stl, earlier);
  ASSERT_EQ(chown(stl.c_str(), NobodyId, NobodyId), 0);
  ProgramRun run;
  run.limits = {{RLIMIT_FSIZE, 16}};
  run.directory = directory.Path();
  run.display = "";
  run.userId = NobodyId;

  const ProgramResult result =
      RunningProgram("/bin/sh", {"-c", "exec \"$0\" t.csv <&- 2>&-", OUTLINE_EXTRUDE_EXECUTABLE},
                     run)
          .Wait();
  if (!result.started) GTEST_SKIP() << "nobody cannot run " << OUTLINE_EXTRUDE_EXECUTABLE;
  EXPECT_EQ(result.exitStatus, ExitStatusFor(-105));
  EXPECT_EQ(ReadFile(stl), earlier);
}

TEST(ExitStatusFor, KeepsTheLowByteButNeverReportsAFailureAsZero) {
  const struct {
    int exitCode;
    int status;
  } cases[] = {
      {0, 0}, {-1, 255}, {-102, 154}, {-109, 147}, {-204, 52}, {-2304, 1}, {-2310, 250},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(ExitStatusFor(entry.exitCode), entry.status) << entry.exitCode;
  }
}

}  // namespace

}  // namespace outline_extrude
