// Failed list: the names a list may not have (a table's, a path of the batch, anything
// but a regular file it may write), and the list written whole, in either form, over
// an earlier one.
#include "batch/failed_list.h"

#include "support/scoped_process_state.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace outline_extrude::batch {

namespace fs = std::filesystem;

namespace {

// Reads the bytes unchanged, NULs and newlines included. A file that cannot be opened gives an
// empty string, so comparing with a non-empty text also shows that the file exists.
std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Sets up a small batch folder with one table and several names that lead to it, or to nothing, or
// to a pipe. The tests use relative paths, which relies on the working directory being the scratch
// folder.
class FailedListTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_.Path() / "maps");
    std::ofstream(scratch_.File("maps/a.csv")) << "x,y,z\n";
    std::ofstream(scratch_.File("notes.txt")) << "notes\n";
    // A hard link is the same file under a second name with no .csv in it, so only the identity of
    // the file can give it away, not its name or a resolved path.
    fs::create_hard_link(scratch_.File("maps/a.csv"), scratch_.File("hard.txt"));
    // Link targets are read relative to the folder of the link; nowhere.txt is never made, so the
    // second link dangles.
    fs::create_symlink("maps/a.csv", scratch_.File("link.txt"));
    fs::create_symlink("nowhere.txt", scratch_.File("dangling.txt"));
    // Opening a pipe for writing blocks until a reader comes, so a list of this name could hang
    // the batch.
    mkfifo(scratch_.File("pipe").c_str(), 0600);
  }

  // Declared before inside_, which needs its path; members are destroyed in reverse, so inside_
  // goes first, while the folder still stands.
  ScratchDirectory scratch_{"failed_list_"};
  const ScopedWorkingDirectory inside_{scratch_.Path()};
};

// "--failed maps/*.csv" took the first table for the list and replaced its bytes.
TEST_F(FailedListTest, NamesThatWouldCostATableOrHangAreRefused) {
  const std::vector<std::string> tables = {"maps/a.csv"};
  const std::vector<std::string> paths = {"maps", "notes.txt"};
  const struct {
    const char* name;
    const char* list;
    const char* problem;
  } cases[] = {
      {"Table", "maps/a.csv", "a name ending in .csv is a table's, not a list's"},
      {"NewCsvName", "failed.csv", "a name ending in .csv is a table's, not a list's"},
      {"LinkToATable", "link.txt", "a name ending in .csv is a table's, not a list's"},
      {"HardLinkToATable", "hard.txt", "that is the file maps/a.csv of the batch"},
      {"NamedPath", "./notes.txt", "that is the path notes.txt of the batch"},
      {"NamedFolder", "maps", "that is the path maps of the batch"},
      {"NamedPipe", "pipe", "a named pipe, not a regular file"},
      {"Device", "/dev/null", "a device, not a regular file"},
      {"LinkToNothing", "dangling.txt", "no such file or directory"},
      {"MissingFolder", "gone/failed.txt",
       "cannot write in the folder gone: no such file or directory"},
      // F18: "--failed maps/a_3D.stl" replaced an output of the batch with the list.
      {"F18OutputOfATable", "maps/a_3D.stl",
       "that is a file the table maps/a.csv of the batch writes"},
      {"OutputByAnotherPath", "maps/../maps/a_3D+30x-00y-30z.png",
       "that is a file the table maps/a.csv of the batch writes"},
      {"TemporaryFileOfAnOutput", "maps/.a_3D.Ab12Cd.vtp",
       "that is a file the table maps/a.csv of the batch writes"},
      {"OutputOfNoTable", "maps/b_3D.stl", ""},
      {"NewList", "failed.txt", ""},
      {"EarlierList", "notes.bak", ""},
  };
  // Gives EarlierList a regular file that is neither a table nor a path of the batch, which a new
  // list may replace.
  std::ofstream("notes.bak") << "earlier\n";
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    // An empty problem means the name is accepted. maps/b_3D.stl passes because only maps/a.csv is
    // among the tables, while the same form of name for a is refused.
    EXPECT_EQ(FailedListProblem({entry.list, false}, tables, paths), entry.problem);
  }
}

// The --failed check asked access(), which says yes to root for a folder where no file
// can be made (/sys): a real temporary file is made there, and removed.
TEST_F(FailedListTest, FolderThatTakesNoFileIsRefused) {
  const std::string problem = FailedListProblem({"/sys/kernel/failed.txt", false}, {}, {});
  // rfind with position 0 tries only the start of the text, so this checks the prefix and leaves
  // the system's reason open.
  EXPECT_EQ(problem.rfind("cannot write in the folder /sys/kernel: ", 0), 0u) << problem;
  ASSERT_EQ(FailedListProblem({"failed.txt", false}, {}, {}), "");
  // The accepted check just before must leave no hidden file behind in the folder it tried.
  EXPECT_EQ(HiddenEntries(scratch_.Path()), std::vector<std::string>{});
}

// "xargs -d '\n' outline-extrude-batch < failed.txt" took a listed -lead.csv for an option.
TEST_F(FailedListTest, F20NameStartingWithADashIsWrittenAsARelativePath) {
  const std::vector<std::string> names = {"-lead.csv", "maps/-x.csv", "/abs/-y.csv"};
  std::string error;
  ASSERT_TRUE(WriteFailedList({"lines.txt", false}, names, error)) << error;
  // Only a name that itself starts with a dash gets "./"; a dash after a slash cannot be taken for
  // an option.
  EXPECT_EQ(Contents("lines.txt"), "./-lead.csv\nmaps/-x.csv\n/abs/-y.csv\n");
  ASSERT_TRUE(WriteFailedList({"nul.txt", true}, names, error)) << error;
  // Every name ends in a NUL, the last one too. The literal spells out two, and sizeof counts its
  // own terminator as the third: three names of 11 bytes make 36. Passing the length keeps
  // std::string from stopping at the first NUL.
  const char nulSeparated[] = "./-lead.csv\0maps/-x.csv\0/abs/-y.csv";
  EXPECT_EQ(Contents("nul.txt"), std::string(nulSeparated, sizeof nulSeparated));
}

TEST_F(FailedListTest, EachFormCarriesTheNamesItCan) {
  const std::vector<std::string> names = {"maps/b.csv", "maps/new\nline.csv", "maps/\x1b[2J.csv"};
  std::string error;
  ASSERT_TRUE(WriteFailedList({"lines.txt", false}, names, error)) << error;
  // A name with a newline would read as two names in the line form, so it is left out and the
  // write still succeeds; the escape character stays as it is. FitsFailedList tells beforehand
  // which names are affected.
  EXPECT_EQ(Contents("lines.txt"), "maps/b.csv\nmaps/\x1b[2J.csv\n");
  ASSERT_TRUE(WriteFailedList({"nul.txt", true}, names, error)) << error;
  const char nulSeparated[] = "maps/b.csv\0maps/new\nline.csv\0maps/\x1b[2J.csv";
  EXPECT_EQ(Contents("nul.txt"), std::string(nulSeparated, sizeof nulSeparated));
  EXPECT_FALSE(FitsFailedList({"lines.txt", false}, names[1]));
  EXPECT_TRUE(FitsFailedList({"nul.txt", true}, names[1]));
}

TEST_F(FailedListTest, EarlierListReplacedWholeKeepingItsModeAndLink) {
  fs::create_directories("lists");
  std::ofstream("lists/failed.txt") << "earlier\n";
  // Mode 0640, which the list written below has to carry over from the file it replaces.
  fs::permissions("lists/failed.txt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("lists/failed.txt", "current.txt");
  std::string error;
  ASSERT_TRUE(WriteFailedList({"current.txt", false}, {"maps/a.csv"}, error)) << error;
  // The write must go through the link to lists/failed.txt, not put a regular file in the link's
  // place.
  EXPECT_TRUE(fs::is_symlink("current.txt"));
  EXPECT_EQ(Contents("lists/failed.txt"), "maps/a.csv\n");
  EXPECT_EQ(fs::status("lists/failed.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The iterator also yields hidden entries, so a count of 1 shows that no temporary file stayed
  // beside the list.
  EXPECT_EQ(std::distance(fs::directory_iterator("lists"), fs::directory_iterator()), 1);
}

TEST_F(FailedListTest, FolderGoneAtTheEndLeavesNothing) {
  fs::create_directories("lists");
  ASSERT_EQ(FailedListProblem({"lists/failed.txt", false}, {}, {}), "");
  // Removes only an empty folder and throws otherwise, so it also relies on the accepted check
  // above having left nothing in it. A name accepted at the start can therefore still fail at the
  // end, and the write has to report that.
  fs::remove("lists");
  std::string error;
  EXPECT_FALSE(WriteFailedList({"lists/failed.txt", false}, {"maps/a.csv"}, error));
  EXPECT_EQ(error, "no such file or directory");
}

}  // namespace

}  // namespace outline_extrude::batch
