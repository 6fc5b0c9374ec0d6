// Batch report: its pages replace their files whole, readable by a web server, with no
// temporary file left and the old page kept when the new one cannot be written.
#include "batch/batch_report.h"

#include "support/file_contents.h"
#include "support/scratch_directory.h"
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace outline_extrude::batch {

namespace {

TEST(ReplaceFileWithText, ReplacesWholeReadableByAllAndLeavesNoTemporaryFile) {
  const ScratchDirectory folder("batch_report_");
  const std::string page = folder.File("index.html");
  std::ofstream(page) << "old page, longer than the new one";
  std::string error;
  ASSERT_TRUE(ReplaceFileWithText(page, "new", error)) << error;
  EXPECT_EQ(ReadFile(page), "new");
  struct stat status {};
  ASSERT_EQ(stat(page.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  EXPECT_EQ(HiddenEntries(folder.Path()), std::vector<std::string>{});
}

TEST(ReplaceFileWithText, FullDiskKeepsTheOldPageAndLeavesNoTemporaryFile) {
  const SmallDisk disk(64 * SmallDisk::PageSize);
  if (!disk.IsMounted()) GTEST_SKIP() << NoSmallDisk;
  const std::string page = (disk.Path() / "index.html").string();
  std::ofstream(page) << "old page";
  disk.LeaveFree(SmallDisk::PageSize);
  std::string error;
  EXPECT_FALSE(ReplaceFileWithText(page, std::string(8 * SmallDisk::PageSize, 'x'), error));
  EXPECT_NE(error.find("index.html: No space left on device"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(page), "old page");
  EXPECT_EQ(HiddenEntries(disk.Path()), std::vector<std::string>{});
}

}  // namespace

}  // namespace outline_extrude::batch
