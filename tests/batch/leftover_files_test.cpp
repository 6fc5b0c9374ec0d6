// Leftover files: after a converter was killed by SIGKILL, exactly its temporary files
// go: hidden files of the converter's form for that table's outputs, regular, of this
// user and made since the converter started. Everything else in the folder stays.
#include "batch/leftover_files.h"

#include "support/run_program.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace outline_extrude::batch {

namespace fs = std::filesystem;

namespace {

class LeftoverFiles : public testing::Test {
 protected:
  void Make(const std::string& name) { std::ofstream(scratch_.File(name)) << "part"; }

  std::set<std::string> Remaining() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch_.Path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  ScratchDirectory scratch_{"leftover_files_"};
  std::string table_ = scratch_.File("t.csv");
};

TEST_F(LeftoverFiles, OnlyThisRunsTemporaryFilesOfThisTableGo) {
  const timespec started = FileClockNow();
  const std::set<std::string> kept = {
      "t.csv",
      "t_3D.stl",              // an output itself
      ".t_3D.Ab12C.stl",       // five random characters
      ".t_3D.Ab1-Cd.stl",      // not a letter or digit
      ".t_3D.Ab12Cd.stl.bak",  // another extension
      ".t_3D.Ab12Cd.csv",      // not an output's
      ".u_3D.Ab12Cd.stl",      // another table's
      ".t_3D-30x-30y.Ab12Cd.png",
      ".t_3D.Old123.stl",  // older than the converter
      ".t_3D.Dir123.ply",  // a folder
      ".t_3D.Lnk123.vtk",  // a symbolic link
  };
  for (const std::string& name : kept) Make(name);
  fs::last_write_time(scratch_.File(".t_3D.Old123.stl"),
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  fs::remove(scratch_.File(".t_3D.Dir123.ply"));
  fs::create_directory(scratch_.File(".t_3D.Dir123.ply"));
  fs::remove(scratch_.File(".t_3D.Lnk123.vtk"));
  fs::create_symlink("t_3D.stl", scratch_.File(".t_3D.Lnk123.vtk"));
  Make(".t_3D.Ab12Cd.stl");
  Make(".t_3D.zz99ZZ.vtp");
  Make(".t_3D+30x-00y-30z.Xy98Zw.png");

  EXPECT_EQ(RemoveTemporaryFiles(table_, started), 3);
  EXPECT_EQ(Remaining(), kept);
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
  const fs::path previous = fs::current_path();
  fs::current_path(scratch_.Path());
  EXPECT_EQ(RemoveTemporaryFiles("t.txt", started), 0);  // no outputs, nothing to remove
  EXPECT_EQ(RemoveTemporaryFiles("t.csv", started), 1);
  fs::current_path(previous);
}

}  // namespace

}  // namespace outline_extrude::batch
