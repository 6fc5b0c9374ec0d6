// Table discovery: folders expand to their sorted *.csv tables (with -r, those below
// too), other paths pass through for the converter to judge, a table reached twice runs
// once; and when a table counts as converted for --skip-done.
#include "batch/table_discovery.h"

#include "names/output_names.h"
#include "support/run_program.h"
#include "support/scoped_process_state.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace outline_extrude::batch {

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x,y,z\n";
}

class TableDiscovery : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"maps/b.csv", "maps/a.csv", "maps/C.CSV", "maps/notes.txt", "maps/.hidden.csv",
          "maps/a.csv.bak", "maps/sub/c.csv", "maps/sub/deeper/d.csv", "other/e.csv"}) {
      Touch(Root() / name);
    }
    fs::create_directories(Root() / "maps/folder.csv");  // a folder is no table
  }

  fs::path Root() const { return scratch_.Path(); }
  std::string At(const char* name) const { return (Root() / name).string(); }

  std::vector<std::string> Discover(const std::vector<std::string>& paths, bool recursive) {
    const Discovery discovery = DiscoverTables(paths, recursive);
    EXPECT_TRUE(discovery.unreadable.empty());
    EXPECT_TRUE(discovery.badPaths.empty());
    return discovery.tables;
  }

  ScratchDirectory scratch_{"table_discovery_"};
};

TEST_F(TableDiscovery, FolderGivesItsTablesSorted) {
  EXPECT_EQ(Discover({At("maps")}, false),
            (std::vector<std::string>{At("maps/a.csv"), At("maps/b.csv")}));
}

TEST_F(TableDiscovery, RecursiveFolderGivesTablesBelowSorted) {
  EXPECT_EQ(Discover({At("maps")}, true),
            (std::vector<std::string>{At("maps/a.csv"), At("maps/b.csv"), At("maps/sub/c.csv"),
                                      At("maps/sub/deeper/d.csv")}));
}

TEST_F(TableDiscovery, KeepsCommandLineOrderAndPassesOtherFilesOn) {
  // A named file is the converter's to judge, whatever its name.
  EXPECT_EQ(Discover({At("other"), At("maps/notes.txt"), At("maps")}, false),
            (std::vector<std::string>{At("other/e.csv"), At("maps/notes.txt"), At("maps/a.csv"),
                                      At("maps/b.csv")}));
}

TEST_F(TableDiscovery, TableReachedTwiceRunsOnceAtItsFirstPlace) {
  const std::string dotted = (Root() / "maps/./b.csv").string();
  EXPECT_EQ(Discover({dotted, At("maps"), At("maps/a.csv")}, false),
            (std::vector<std::string>{dotted, At("maps/a.csv")}));
}

// "outline-extrude-batch nosuchdir" was sent to the converter, which failed it at stage 2.
TEST_F(TableDiscovery, MisspeltPathIsReportedAsMissing) {
  const Discovery discovery = DiscoverTables(
      {At("nosuchdir"), At("maps/a.csv"), At("nosuchdir"), At("maps/a.csv/x")}, false);
  EXPECT_EQ(discovery.tables, std::vector<std::string>{At("maps/a.csv")});
  ASSERT_EQ(discovery.badPaths.size(), 2u);  // named twice, told once
  EXPECT_EQ(discovery.badPaths[0].path, At("nosuchdir"));
  EXPECT_EQ(discovery.badPaths[0].reason, "no such file or directory");
  EXPECT_EQ(discovery.badPaths[1].reason, "not a directory");
}

// A named pipe named as a table held the checker and the converter in open().
TEST_F(TableDiscovery, NamedPipeIsNoTable) {
  ASSERT_EQ(mkfifo(At("maps/pipe.csv").c_str(), 0600), 0);
  const Discovery discovery = DiscoverTables({At("maps/pipe.csv"), At("maps")}, false);
  EXPECT_EQ(discovery.tables, (std::vector<std::string>{At("maps/a.csv"), At("maps/b.csv")}));
  ASSERT_EQ(discovery.badPaths.size(), 1u);
  EXPECT_EQ(discovery.badPaths[0].reason, "not a regular file or folder");
}

// d2/a.csv -> ../d1/a.csv and d1/latest.csv -> a.csv were dropped as the same table,
// though the converter writes next to the name it is given.
TEST_F(TableDiscovery, TablesReachedThroughSymbolicLinksAreTablesOfTheirOwn) {
  fs::create_directories(Root() / "d1");
  fs::create_directories(Root() / "d2");
  Touch(Root() / "d1/a.csv");
  fs::create_symlink("a.csv", Root() / "d1/latest.csv");
  fs::create_symlink("../d1/a.csv", Root() / "d2/a.csv");
  fs::create_directory_symlink("d1", Root() / "d3");  // the same folder: the same outputs
  EXPECT_EQ(Discover({At("d1"), At("d2"), At("d3/a.csv"), At("d3")}, false),
            (std::vector<std::string>{At("d1/a.csv"), At("d1/latest.csv"), At("d2/a.csv")}));
}

TEST(TableIdentity, SameOutputsSameIdentity) {
  ScratchDirectory scratch("table_identity_");
  fs::create_directories(scratch.Path() / "d1");
  fs::create_directory_symlink("d1", scratch.Path() / "d3");
  const ScopedWorkingDirectory inside(scratch.Path());
  EXPECT_EQ(TableIdentity("a.csv"), TableIdentity("./a.csv"));
  EXPECT_EQ(TableIdentity("d1/a.csv"), TableIdentity("d3/a.csv"));
  EXPECT_EQ(TableIdentity("d1/a.csv"), TableIdentity((scratch.Path() / "d1/../d1/a.csv").string()));
  EXPECT_NE(TableIdentity("d1/a.csv"), TableIdentity("d1/latest.csv"));
  EXPECT_NE(TableIdentity("a.csv"), TableIdentity("d1/a.csv"));
}

// -r passed over linked sub-folders in silence; following them could go round a loop.
TEST_F(TableDiscovery, LinkedSubFoldersAreNamedNotFollowed) {
  fs::create_directory_symlink("../other", Root() / "maps/link");
  fs::create_directory_symlink("..", Root() / "maps/sub/loop");
  const Discovery deep = DiscoverTables({At("maps")}, true);
  EXPECT_EQ(deep.tables,
            (std::vector<std::string>{At("maps/a.csv"), At("maps/b.csv"), At("maps/sub/c.csv"),
                                      At("maps/sub/deeper/d.csv")}));
  EXPECT_EQ(deep.linkedFolders, (std::vector<std::string>{At("maps/link"), At("maps/sub/loop")}));
  // Named, a linked folder is followed; without -r no sub-folder is looked at.
  EXPECT_EQ(Discover({At("maps/link")}, true), std::vector<std::string>{At("maps/link/e.csv")});
  EXPECT_TRUE(DiscoverTables({At("maps")}, false).linkedFolders.empty());
}

// The folders DiscoverTables reports unreadable, found in a child process (as nobody
// when this one runs as root, who reads every folder).
std::vector<std::string> UnreadableFoldersFound(const std::vector<std::string>& paths) {
  int fds[2];
  if (pipe(fds) != 0) return {"pipe failed"};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    if (geteuid() == 0 && (setgid(NobodyId) != 0 || setuid(NobodyId) != 0)) _exit(1);
    std::string found;
    for (const PathProblem& folder : DiscoverTables(paths, true).unreadable) {
      found += folder.path + ": " + folder.reason + "\n";
    }
    _exit(write(fds[1], found.data(), found.size()) == static_cast<ssize_t>(found.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string text;
  char buffer[4096];
  ssize_t count;
  while ((count = read(fds[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(count));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"the child failed"};
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// -r skipped a sub-folder it could not read in silence, and the batch ended with 0.
TEST_F(TableDiscovery, UnreadableSubFolderIsReported) {
  fs::permissions(Root(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(Root() / "maps/sub/deeper", fs::perms::none);
  fs::permissions(Root() / "other", fs::perms::none);
  const std::vector<std::string> unreadable = UnreadableFoldersFound({At("maps"), At("other")});
  fs::permissions(Root() / "maps/sub/deeper", fs::perms::owner_all);
  fs::permissions(Root() / "other", fs::perms::owner_all);
  EXPECT_EQ(unreadable, (std::vector<std::string>{At("maps/sub/deeper") + ": permission denied",
                                                  At("other") + ": permission denied"}));
}

class ConvertedTable : public testing::Test {
 protected:
  void SetUp() override {
    Touch(table_);
    SetTime(table_, -10);
    for (const std::string& output : OutputNames(table_)) {
      std::ofstream(output) << "out";
      SetTime(output, 0);
    }
  }

  static void SetTime(const std::string& path, int secondsFromNow) {
    fs::last_write_time(path,
                        fs::file_time_type::clock::now() + std::chrono::seconds(secondsFromNow));
  }

  ScratchDirectory scratch_{"converted_table_"};
  std::string table_ = scratch_.File("t.csv");
};

TEST_F(ConvertedTable, ExistingOutputsAreCounted) {
  EXPECT_EQ(ExistingOutputCount(table_), OutputFileCount);
  fs::remove(BaseName(table_) + "+30x+30y+30z.png");
  EXPECT_EQ(ExistingOutputCount(table_), OutputFileCount - 1);
}

// --skip-done passed over a table copied with its dates (cp -p, rsync -a, mv of an
// older file) and counted a folder at an output's name as an output; an output dated
// in the future would hide every later change of the table.
TEST_F(ConvertedTable, F11ConvertedOnlyWhenEveryOutputIsARegularFileNewerThanTheTable) {
  const std::string stl = BaseName(table_) + ".stl";
  const struct {
    const char* name;
    std::function<void(const std::string& table)> change;
    ConversionState expected;
  } cases[] = {
      {"EveryOutputNewer", [](const std::string&) {}, ConversionState::Done},
      {"OneOutputMissing",
       [](const std::string& table) { fs::remove(BaseName(table) + "+30x+30y+30z.png"); },
       ConversionState::NotDone},
      {"TableChangedAfterAnOutput", [&](const std::string&) { SetTime(stl, -20); },
       ConversionState::NotDone},
      {"OutputAsOldAsTheTable",
       [](const std::string& table) {
         fs::last_write_time(BaseName(table) + ".vtp", fs::last_write_time(table));
       },
       ConversionState::NotDone},
      // The table's dates set back after the outputs were made, as cp -p does: its
      // ctime is still the time of the copy.
      {"TableCopiedWithItsDates",
       [](const std::string& table) {
         for (const std::string& output : OutputNames(table)) SetTime(output, -5);
       },
       ConversionState::NotDone},
      {"FolderAtAnOutputsName",
       [&](const std::string&) {
         fs::remove(stl);
         fs::create_directory(stl);
       },
       ConversionState::NotDone},
      {"LinkAtAnOutputsName",
       [&](const std::string& table) {
         fs::rename(stl, BaseName(table) + ".kept");
         fs::create_symlink(fs::path(BaseName(table) + ".kept").filename(), stl);
       },
       ConversionState::NotDone},
      {"OutputDatedInTheFuture", [&](const std::string&) { SetTime(stl, 3600); },
       ConversionState::FutureOutput},
      {"MissingTable", [](const std::string& table) { fs::remove(table); },
       ConversionState::NotDone},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    fs::remove_all(scratch_.Path());
    fs::create_directories(scratch_.Path());
    SetUp();
    entry.change(table_);
    std::string futureOutput;
    EXPECT_EQ(ConversionStateOf(table_, futureOutput), entry.expected);
    EXPECT_EQ(futureOutput, entry.expected == ConversionState::FutureOutput ? stl : "");
  }
}

// A dangling link, a link loop, a named pipe and a link to a device, all named *.csv
// in a folder, were passed over in silence: "no table found", status 0.
TEST_F(TableDiscovery, F8EntriesThatAreNoRegularFileAreBadPaths) {
  fs::create_symlink("nowhere.csv", Root() / "maps/dangling.csv");
  fs::create_symlink("loop.csv", Root() / "maps/loop.csv");
  ASSERT_EQ(mkfifo(At("maps/pipe.csv").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Root() / "maps/zero.csv");
  const Discovery discovery = DiscoverTables({At("maps")}, false);
  EXPECT_EQ(discovery.tables, (std::vector<std::string>{At("maps/a.csv"), At("maps/b.csv")}));
  std::vector<std::string> bad;
  for (const PathProblem& path : discovery.badPaths) bad.push_back(path.path + ": " + path.reason);
  EXPECT_EQ(bad, (std::vector<std::string>{
                     At("maps/dangling.csv") + ": no such file or directory",
                     At("maps/loop.csv") + ": too many levels of symbolic links",
                     At("maps/pipe.csv") + ": not a regular file",
                     At("maps/zero.csv") + ": not a regular file",
                 }));
}

// A stop signal during the folder scan went unheard until the scan was over.
TEST_F(TableDiscovery, F12StopsWhenAsked) {
  int asked = 0;
  const auto stopAfterTwoLooks = [&] { return ++asked > 2; };
  EXPECT_LT(DiscoverTables({At("maps")}, true, stopAfterTwoLooks).tables.size(), 4u);
  EXPECT_TRUE(DiscoverTables({At("maps")}, true, [] { return true; }).tables.empty());
}

}  // namespace

}  // namespace outline_extrude::batch
