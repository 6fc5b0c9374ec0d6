// Table discovery: folders expand to their sorted *.csv tables (with -r, those below
// too), other paths pass through for the converter to judge, a table reached twice runs
// once; and when a table counts as converted for --skip-done.
#include "batch/table_discovery.h"

#include "names/output_names.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, since an ofstream does not make them and would fail without a
// word, leaving the file missing.
void Touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x,y,z\n";
}

class TableDiscovery : public testing::Test {
 protected:
  void SetUp() override {
    // b.csv is made before a.csv, so creation order cannot pass for sorted order. C.CSV,
    // .hidden.csv, notes.txt and a.csv.bak must stay out of a folder's tables: the extension is
    // matched by exact case and hidden files are skipped.
    for (const char* name :
         {"maps/b.csv", "maps/a.csv", "maps/C.CSV", "maps/notes.txt", "maps/.hidden.csv",
          "maps/a.csv.bak", "maps/sub/c.csv", "maps/sub/deeper/d.csv", "other/e.csv"}) {
      Touch(Root() / name);
    }
    fs::create_directories(Root() / "maps/folder.csv");  // a folder is no table
  }

  fs::path Root() const { return scratch_.Path(); }
  std::string At(const char* name) const { return (Root() / name).string(); }

  // Also fails the test when a folder is reported unreadable, so a test that expects such a report
  // calls DiscoverTables itself.
  std::vector<std::string> Discover(const std::vector<std::string>& paths, bool recursive) {
    std::vector<std::string> unreadable;
    std::vector<std::string> tables = DiscoverTables(paths, recursive, unreadable);
    EXPECT_TRUE(unreadable.empty());
    return tables;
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

// The missing file must not land in the unreadable list either, which Discover checks.
TEST_F(TableDiscovery, KeepsCommandLineOrderAndPassesOtherPathsOn) {
  // A named file is the converter's to judge, whatever its name, even when missing.
  EXPECT_EQ(Discover({At("other"), At("maps/notes.txt"), At("missing.csv"), At("maps")}, false),
            (std::vector<std::string>{At("other/e.csv"), At("maps/notes.txt"), At("missing.csv"),
                                      At("maps/a.csv"), At("maps/b.csv")}));
}

// The two spellings of b.csv count as one file, and the first spelling is kept: dotted comes
// first, the folder then adds only a.csv, and the last argument adds nothing.
TEST_F(TableDiscovery, TableReachedTwiceRunsOnceAtItsFirstPlace) {
  const std::string dotted = (Root() / "maps/./b.csv").string();
  EXPECT_EQ(Discover({dotted, At("maps"), At("maps/a.csv")}, false),
            (std::vector<std::string>{dotted, At("maps/a.csv")}));
}

TEST_F(TableDiscovery, UnreadableFolderIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  fs::permissions(Root() / "other", fs::perms::none);
  std::vector<std::string> unreadable;
  DiscoverTables({At("other")}, false, unreadable);
  // Gives the owner access back, without which the folder could not be listed or emptied
  // afterwards.
  fs::permissions(Root() / "other", fs::perms::owner_all);
  EXPECT_EQ(unreadable, std::vector<std::string>{At("other")});
}

class ConvertedTable : public testing::Test {
 protected:
  void SetUp() override {
    Touch(table_);
    // Table 10 seconds back, outputs at the present: a gap wide enough for coarse file timestamps.
    // Each test then spoils one thing.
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
  // Must stay declared after scratch_, which its initializer uses.
  std::string table_ = scratch_.File("t.csv");
};

TEST_F(ConvertedTable, EveryOutputNewerIsConverted) {
  EXPECT_TRUE(IsConverted(table_));
  EXPECT_EQ(ExistingOutputCount(table_), OutputFileCount);
}

TEST_F(ConvertedTable, OneOutputMissingIsNot) {
  fs::remove(BaseName(table_) + "+30x+30y+30z.png");  // the last one written
  EXPECT_FALSE(IsConverted(table_));
  EXPECT_EQ(ExistingOutputCount(table_), OutputFileCount - 1);
}

TEST_F(ConvertedTable, TableChangedAfterAnOutputIsNot) {
  // At -20 this output is 10 seconds older than the table at -10; one stale output is enough,
  // though the rest are newer.
  SetTime(BaseName(table_) + ".stl", -20);
  EXPECT_FALSE(IsConverted(table_));
}

TEST_F(ConvertedTable, OutputAsOldAsTheTableIsNot) {
  // Copies the table's own time, because SetTime reads the clock anew at each call and could not
  // give an exact tie. A tie counts as not converted.
  fs::last_write_time(BaseName(table_) + ".vtp", fs::last_write_time(table_));
  EXPECT_FALSE(IsConverted(table_));
}

TEST_F(ConvertedTable, MissingTableIsNot) {
  // The outputs all remain, so the answer must come from the missing table alone, as false and not
  // as an exception.
  fs::remove(table_);
  EXPECT_FALSE(IsConverted(table_));
}

}  // namespace
