// Leftover files: after a converter was killed by SIGKILL, exactly its temporary files
// go: hidden files of the converter's form for that table's outputs, beside them or in
// the temporary folder, regular, of this user, changed since the converter started and
// open in no process. Everything else stays.
#include "batch/leftover_files.h"

#include "support/run_program.h"
#include "support/scoped_process_state.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace outline_extrude::batch {

namespace fs = std::filesystem;

namespace {

class LeftoverFiles : public testing::Test {
 protected:
  void Make(const std::string& name) { std::ofstream(scratch_.File(name)) << "part"; }

  std::set<std::string> Remaining(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // The file clock after a tick, so that files made before it are older.
  static timespec Later() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return FileClockNow();
  }

  ScratchDirectory scratch_{"leftover_files_"};
  std::string table_ = scratch_.File("t.csv");
};

TEST_F(LeftoverFiles, OnlyThisRunsTemporaryFilesOfThisTableGo) {
  Make(".t_3D.Old123.stl");  // made before the converter started
  const timespec started = Later();
  const std::set<std::string> kept = {
      "t.csv",
      "t_3D.stl",              // an output itself
      ".t_3D.Ab12C.stl",       // five random characters
      ".t_3D.Ab1-Cd.stl",      // not a letter or digit
      ".t_3D.Ab12Cd.stl.bak",  // another extension
      ".t_3D.Ab12Cd.csv",      // not an output's
      ".u_3D.Ab12Cd.stl",      // another table's
      ".t_3D-30x-30y.Ab12Cd.png",
      ".t_3D.Old123.stl",
      ".t_3D.Dir123.ply",  // a folder
      ".t_3D.Lnk123.vtk",  // a symbolic link
  };
  for (const std::string& name : kept) {
    if (name != ".t_3D.Old123.stl") Make(name);
  }
  fs::remove(scratch_.File(".t_3D.Dir123.ply"));
  fs::create_directory(scratch_.File(".t_3D.Dir123.ply"));
  fs::remove(scratch_.File(".t_3D.Lnk123.vtk"));
  fs::create_symlink("t_3D.stl", scratch_.File(".t_3D.Lnk123.vtk"));
  Make(".t_3D.Ab12Cd.stl");
  Make(".t_3D.zz99ZZ.vtp");
  Make(".t_3D+30x-00y-30z.Xy98Zw.png");

  EXPECT_EQ(RemoveTemporaryFiles(table_, started), 3);
  EXPECT_EQ(Remaining(scratch_.Path()), kept);
}

// The cleanup after a killed converter removed the temporary files of a later run of
// the same table, which then failed: a file some process has open is a live run's.
TEST_F(LeftoverFiles, F5FileThatAProcessHasOpenStays) {
  const timespec started = FileClockNow();
  Make(".t_3D.Alive1.stl");
  Make(".t_3D.Dead12.stl");
  const int held = open(scratch_.File(".t_3D.Alive1.stl").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  EXPECT_EQ(RemoveTemporaryFiles(table_, started), 1);
  close(held);
  EXPECT_EQ(Remaining(scratch_.Path()), (std::set<std::string>{".t_3D.Alive1.stl"}));
}

// A converter killed while it overwrote an output in place left its new file in
// $TMPDIR; another table of the same name's file there, made earlier, stays.
TEST_F(LeftoverFiles, F3TemporaryFolderIsCleanedToo) {
  ScratchDirectory elsewhere("leftover_files_tmp_");
  const ScopedEnvironmentVariable temporaryFolder("TMPDIR", elsewhere.Path().string());
  std::ofstream(elsewhere.File(".t_3D.Other1.stl")) << "another table t.csv's";
  const timespec started = Later();
  std::ofstream(elsewhere.File(".t_3D.Ab12Cd.stl")) << "part";
  std::ofstream(elsewhere.File("t_3D.stl")) << "no temporary file";
  EXPECT_EQ(RemoveTemporaryFiles(table_, started), 1);
  EXPECT_EQ(Remaining(elsewhere.Path()), (std::set<std::string>{".t_3D.Other1.stl", "t_3D.stl"}));
}

TEST_F(LeftoverFiles, AnotherUsersFileStays) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const timespec started = FileClockNow();
  Make(".t_3D.Ab12Cd.stl");
  ASSERT_EQ(chown(scratch_.File(".t_3D.Ab12Cd.stl").c_str(), NobodyId, NobodyId), 0);
  EXPECT_EQ(RemoveTemporaryFiles(table_, started), 0);
  EXPECT_TRUE(fs::exists(scratch_.File(".t_3D.Ab12Cd.stl")));
}

TEST_F(LeftoverFiles, TableInTheWorkingFolderAndNoTableName) {
  const timespec started = FileClockNow();
  Make(".t_3D.Ab12Cd.stl");
  const ScopedWorkingDirectory inside(scratch_.Path());
  EXPECT_EQ(RemoveTemporaryFiles("t.txt", started), 0);  // no outputs, nothing to remove
  EXPECT_EQ(RemoveTemporaryFiles("t.csv", started), 1);
}

}  // namespace

}  // namespace outline_extrude::batch
