// Driver end to end: whole tables rendered in-process, the files a failure leaves behind,
// and the built program run without a display. The in-process runs need an X display.
#include "app/driver.h"

#include "app/view_sweep.h"
#include "names/output_names.h"
#include "support/file_contents.h"
#include "support/run_program.h"
#include "support/scoped_process_state.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace outline_extrude {

namespace {

constexpr int AngleValuesDegrees[] = {-30, 0, 30};
const char* const MeshExtensions[] = {".stl", ".ply", ".vtk", ".vtp"};

std::set<std::string> MeshFileNames(const std::string& baseName) {
  std::set<std::string> names;
  for (const char* extension : MeshExtensions) names.insert(baseName + extension);
  return names;
}

// The 58 file names a table leaves behind: four mesh files and 54 pictures.
std::set<std::string> AllOutputNames(const std::string& baseName) {
  std::set<std::string> names = MeshFileNames(baseName);
  for (const int x : AngleValuesDegrees) {
    for (const int y : AngleValuesDegrees) {
      for (const int z : AngleValuesDegrees) {
        names.insert(ViewName(baseName, x, y, z) + ".jpg");
        names.insert(ViewName(baseName, x, y, z) + ".png");
      }
    }
  }
  return names;
}

// Copies the one-colour square table of tests/data into `directory` as `name`.
std::string SquareTable(const ScratchDirectory& directory, const std::string& name) {
  std::filesystem::copy_file(OUTLINE_EXTRUDE_TEST_DATA "/one_colour_square.csv",
                             directory.File(name));
  return directory.File(name);
}

int RunOn(const std::string& first, const std::string& second) {
  const char* const argv[] = {"outline-extrude", first.c_str(), second.c_str()};
  return RunOutlineExtrude(3, argv);
}

TEST(RunOutlineExtrude, SecondTableFailingAtItsFirstPngKeepsTheFirstComplete) {
  const ScratchDirectory directory("driver_render_");
  const std::string first = SquareTable(directory, "first.csv");
  const std::string second = SquareTable(directory, "second.csv");
  std::filesystem::create_directory(directory.Path() / "second_3D-30x-30y-30z.png");

  EXPECT_EQ(RunOn(first, second), -210);
  EXPECT_EQ(directory.RegularFiles("first_3D"), AllOutputNames("first_3D"));
  std::set<std::string> secondOutputs = MeshFileNames("second_3D");
  secondOutputs.insert("second_3D-30x-30y-30z.jpg");
  EXPECT_EQ(directory.RegularFiles("second_3D"), secondOutputs);
}

TEST(RunOutlineExtrude, ArgumentWithoutCsvAfterAGoodTableKeepsItsOutputs) {
  const ScratchDirectory directory("driver_render_");
  const std::string first = SquareTable(directory, "first.csv");
  const std::string notes = SquareTable(directory, "notes.txt");

  EXPECT_EQ(RunOn(first, notes), -202);
  EXPECT_EQ(directory.RegularFiles("first_3D"), AllOutputNames("first_3D"));
  EXPECT_EQ(directory.RegularFiles("notes"), std::set<std::string>{"notes.txt"});
}

// No picture can be drawn: the first ".jpg" fails (stage 9), after the mesh files, and
// the process exits with the low byte of -109. Renders nothing.
TEST(OutlineExtrudeProgram, WithoutADisplayFailsAtTheFirstPicture) {
  const ScratchDirectory directory("driver_render_");
  const std::string table = SquareTable(directory, "t.csv");
  const std::string errors = directory.File("errors.txt");
  const ScopedUnsetDisplay noDisplay;

  ProgramRun run;
  run.errorFile = errors;
  const int status = RunProgram(OUTLINE_EXTRUDE_EXECUTABLE, {table}, run);
  EXPECT_EQ(status, 147);
  EXPECT_EQ(directory.RegularFiles("t_3D"), MeshFileNames("t_3D"));
  EXPECT_NE(ReadFile(errors).find("display"), std::string::npos) << ReadFile(errors);
}

}  // namespace

}  // namespace outline_extrude
