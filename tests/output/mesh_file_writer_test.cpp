// Write faults: every mesh writer on a full disk and into a missing directory, and the
// driver stopping at the stage of the mesh file that does not fit, with the files before
// it complete and nothing after it. The full disk is a small tmpfs mounted for the test,
// which needs root: without it those tests skip. Runs have DISPLAY unset, so a run that
// gets past its mesh files stops at its first picture (stage 9).
#include "app/driver.h"
#include "input/outline_table_reader.h"
#include "mesh/prism_builder.h"
#include "output/output_dispatcher.h"
#include "support/file_contents.h"
#include "support/scoped_process_state.h"
#include "support/scratch_directory.h"
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace outline_extrude {

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t PageSize = SmallDisk::PageSize;
const char* const MeshExtensions[] = {".stl", ".ply", ".vtk", ".vtp"};

// The prism read and built from CircleTable(cornerCount).
vtkSmartPointer<vtkPolyData> PolygonPrism(int cornerCount) {
  const ScratchDirectory directory("write_fault_");
  WriteFile(directory.Path() / "polygon.csv", CircleTable(cornerCount));
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  OutlineList outlines;
  if (!ReadOutlineTable(outlines, mesh, (directory.Path() / "polygon.csv").string()) ||
      !BuildPrismMesh(outlines, mesh)) {
    throw std::runtime_error("the polygon table did not build");
  }
  return mesh;
}

// Name and size of every regular file in `directory`.
std::map<std::string, std::uintmax_t> FileSizes(const fs::path& directory) {
  std::map<std::string, std::uintmax_t> sizes;
  for (const auto& entry : fs::directory_iterator(directory)) {
    sizes[entry.path().filename().string()] =
        entry.is_regular_file() ? entry.file_size() : std::uintmax_t{0};
  }
  return sizes;
}

// Runs the driver in-process on one table with DISPLAY unset, which comes back after.
int RunWithoutDisplay(const fs::path& table) {
  const ScopedUnsetDisplay noDisplay;
  const std::string argument = table.string();
  const char* const argv[] = {"outline-extrude", argument.c_str()};
  return RunOutlineExtrude(2, argv);
}

// Each mesh writer, given a mesh far larger than the disk, reports the failure, and
// nothing is left: no cut file under the name, no temporary file beside it (the .vtp
// writer itself would leave its cut file).
TEST(WriteFault, EveryMeshWriterFailsOnAFullDisk) {
  const SmallDisk disk(4 * PageSize);
  if (!disk.IsMounted()) {
    GTEST_SKIP() << NoSmallDisk;
  }
  const vtkSmartPointer<vtkPolyData> mesh = PolygonPrism(2000);
  for (const char* extension : MeshExtensions) {
    SCOPED_TRACE(extension);
    EXPECT_FALSE(WriteOutput((disk.Path() / (std::string("mesh") + extension)).string(), mesh));
    EXPECT_TRUE(fs::is_empty(disk.Path())) << "a cut or temporary file is left";
  }
}

// A .ply whose check failed once said nothing when its temporary file had gone meanwhile
// (status 150 with no message): the check now reads the file's descriptor, and every
// failed check says so in one line, here on a full disk.
TEST(WriteFault, FailedPlyAlwaysSaysWhy) {
  const SmallDisk disk(4 * PageSize);
  if (!disk.IsMounted()) {
    GTEST_SKIP() << NoSmallDisk;
  }
  const std::string name = (disk.Path() / "mesh.ply").string();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteOutput(name, PolygonPrism(2000)));
  const std::string messages = testing::internal::GetCapturedStderr();
  // The running program names itself: here the test, in a run the converter.
  EXPECT_NE(messages.find(std::string(program_invocation_short_name) + ": " + name + ": "),
            std::string::npos)
      << messages;
}

// vtkPLYWriter sets no error code when it cannot create its file; the write still fails.
TEST(WriteFault, PlyWriteIntoMissingDirectoryFails) {
  const ScratchDirectory directory("write_fault_");
  EXPECT_FALSE(WriteOutput((directory.Path() / "missing" / "mesh.ply").string(), PolygonPrism(5)));
  EXPECT_TRUE(fs::is_empty(directory.Path()));
}

// A .ply name taken by a directory fails stage 6; the directory stays as it was.
TEST(WriteFault, PlyNameIsADirectoryFailsItsStage) {
  const ScratchDirectory directory("write_fault_");
  WriteFile(directory.Path() / "t.csv", CircleTable(5));
  fs::create_directory(directory.Path() / "t_3D.ply");
  WriteFile(directory.Path() / "t_3D.ply" / "keep", "kept");
  EXPECT_EQ(RunWithoutDisplay(directory.Path() / "t.csv"), -106);
  EXPECT_TRUE(fs::is_regular_file(directory.Path() / "t_3D.stl"));
  EXPECT_FALSE(fs::exists(directory.Path() / "t_3D.vtk"));
  const std::map<std::string, std::uintmax_t> untouched = {{"keep", 4}};
  EXPECT_EQ(FileSizes(directory.Path() / "t_3D.ply"), untouched);
}

// A $TMPDIR that could not take the .ply's private link folder (missing, relative to a
// folder without it, a file) failed stage 6 though the table's folder takes new files: the
// folder goes to /tmp instead, and the mesh files are the same bytes.
TEST(WriteFault, UnusableTemporaryFolderFallsBackToTmp) {
  const ScratchDirectory directory("write_fault_");
  WriteFile(directory.Path() / "t.csv", CircleTable(5));
  ASSERT_EQ(RunWithoutDisplay(directory.Path() / "t.csv"), -109);
  std::vector<std::string> expected;
  for (const char* extension : MeshExtensions) {
    expected.push_back(ReadFile((directory.Path() / (std::string("t_3D") + extension)).string()));
  }
  const std::string unusable[] = {(directory.Path() / "missing").string(), "relative/missing",
                                  (directory.Path() / "t.csv").string()};
  for (const std::string& temporaryFolder : unusable) {
    SCOPED_TRACE(temporaryFolder);
    for (const char* extension : MeshExtensions) {
      fs::remove(directory.Path() / (std::string("t_3D") + extension));
    }
    const ScopedEnvironmentVariable variable("TMPDIR", temporaryFolder);
    EXPECT_EQ(RunWithoutDisplay(directory.Path() / "t.csv"), -109);
    for (std::size_t file = 0; file < 4; ++file) {
      EXPECT_EQ(
          ReadFile((directory.Path() / (std::string("t_3D") + MeshExtensions[file])).string()),
          expected[file])
          << MeshExtensions[file];
    }
  }
}

// The disk fills at the n-th mesh file: the run fails with that file's stage (5 to 8),
// the files before it are complete and no later file is attempted.
TEST(WriteFault, DriverStopsAtTheMeshFileThatDoesNotFit) {
  const std::string table = CircleTable(300);
  std::vector<std::uintmax_t> completeSizes;
  {
    const ScratchDirectory directory("write_fault_");
    WriteFile(directory.Path() / "t.csv", table);
    ASSERT_EQ(RunWithoutDisplay(directory.Path() / "t.csv"), -109);
    for (const char* extension : MeshExtensions) {
      completeSizes.push_back(fs::file_size(directory.Path() / (std::string("t_3D") + extension)));
      ASSERT_GT(completeSizes.back(), PageSize) << extension << " must take two pages at least";
    }
  }
  std::uintmax_t pagesBefore = 0;  // held by the complete files before the failing one
  for (std::size_t failing = 0; failing < 4; ++failing) {
    SCOPED_TRACE(MeshExtensions[failing]);
    const SmallDisk disk(4 << 20);
    if (!disk.IsMounted()) {
      GTEST_SKIP() << NoSmallDisk;
    }
    WriteFile(disk.Path() / "t.csv", table);
    const std::uintmax_t failingPages = (completeSizes[failing] + PageSize - 1) / PageSize;
    disk.LeaveFree((pagesBefore + failingPages - 1) * PageSize);

    EXPECT_EQ(RunWithoutDisplay(disk.Path() / "t.csv"), -(5 + static_cast<int>(failing) + 100));
    const auto sizes = FileSizes(disk.Path());
    for (std::size_t file = 0; file < 4; ++file) {
      const std::string name = std::string("t_3D") + MeshExtensions[file];
      if (file < failing) {
        EXPECT_EQ(sizes.count(name) ? sizes.at(name) : 0, completeSizes[file]) << name;
      } else {
        EXPECT_EQ(sizes.count(name), 0u) << name << " is left, cut or not attempted";
      }
    }
    EXPECT_EQ(sizes.size(), failing + 2) << "the table, the filler, the complete files only";
    pagesBefore += failingPages;
  }
}

}  // namespace

}  // namespace outline_extrude
