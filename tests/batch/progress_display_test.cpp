// Progress display: the estimate of the time left, the status text, and what reaches
// the output: plain lines with no control character off a terminal, one redrawn line
// on one.
#include "batch/progress_display.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace outline_extrude::batch {

namespace {

// The counts of a batch: tables done, in all, failed; seconds elapsed, and at the last
// finish; the tables running.
ProgressCounts Counts(int done, int total, int failed, double elapsedSeconds,
                      double lastFinishSeconds = 0, std::vector<std::string> running = {}) {
  return {done, total, failed, elapsedSeconds, lastFinishSeconds, std::move(running)};
}

TEST(EstimateSecondsLeft, PaceAtTheLastFinishCountedDown) {
  const struct {
    const char* name;
    ProgressCounts counts;  // done, total, failed, elapsed, elapsed at the last finish
    std::optional<double> left;
  } cases[] = {
      {"NothingDoneYet", Counts(0, 8, 0, 5.0, 0), std::nullopt},
      {"JustFinished", Counts(2, 8, 0, 10.0, 10.0), 30.0},
      {"CountsDownWhileNothingFinishes", Counts(2, 8, 0, 14.0, 10.0), 26.0},
      {"RunOutWhileTablesStillRun", Counts(2, 8, 0, 40.0, 10.0), std::nullopt},
      {"AllDone", Counts(8, 8, 1, 40.0, 40.0), std::nullopt},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(EstimateSecondsLeft(entry.counts), entry.left);
  }
}

TEST(ProgressText, DonePercentFailedElapsedLeftAndRunning) {
  const struct {
    const char* name;
    ProgressCounts counts;
    const char* text;
  } cases[] = {
      {"Start", Counts(0, 8, 0, 1.0), "0/8 done (0 %), 0 failed, 1.0 s elapsed"},
      {"Running", Counts(2, 8, 1, 30.0, 30.0, {"maps/c.csv", "d\nx\x1b.csv"}),
       "2/8 done (25 %), 1 failed, 30.0 s elapsed, about 1 min 30 s left: c.csv, d\\x0ax\\x1b.csv"},
      {"End", Counts(8, 8, 0, 40.0, 40.0), "8/8 done (100 %), 0 failed, 40.0 s elapsed"},
      {"NoTable", Counts(0, 0, 0, 0.0), "0/0 done (100 %), 0 failed, 0.0 s elapsed"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(ProgressText(entry.counts), entry.text);
  }
}

// What the display wrote to a pipe.
class DisplayOutput : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe2(fds_, O_NONBLOCK), 0); }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  std::string Written() {
    std::string text;
    char buffer[4096];
    ssize_t count;
    while ((count = read(fds_[0], buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
  }
  int fds_[2];
};

TEST_F(DisplayOutput, PlainOutputHasALinePerTableAndNoControlCharacter) {
  {
    ProgressDisplay display(fds_[1], false);
    display.Redraw(Counts(0, 2, 0, 0.5));
    display.TableFinished(Counts(1, 2, 1, 2.0, 2.0));
    display.Redraw(Counts(1, 2, 1, 3.0, 2.0));
    display.Clear();
    display.TableFinished(Counts(2, 2, 1, 4.0, 4.0));
  }
  const std::string text = Written();
  EXPECT_EQ(text,
            "outline-extrude-batch: 1/2 done (50 %), 1 failed, 2.0 s elapsed, about 2.0 s left\n"
            "outline-extrude-batch: 2/2 done (100 %), 1 failed, 4.0 s elapsed\n");
  for (const char c : text) EXPECT_TRUE(c == '\n' || (c >= ' ' && c < 127)) << int(c);
}

TEST_F(DisplayOutput, LiveOutputRedrawsOneLineAndErasesItAtTheEnd) {
  {
    ProgressDisplay display(fds_[1], true);
    display.Redraw(Counts(0, 2, 0, 0.5));
    display.TableFinished(Counts(1, 2, 0, 2.0, 2.0));
  }
  EXPECT_EQ(Written(),
            "\r\033[K0/2 done (0 %), 0 failed, 0.5 s elapsed"
            "\r\033[K1/2 done (50 %), 0 failed, 2.0 s elapsed, about 2.0 s left"
            "\r\033[K");
}

// A full standard error ended the batch with 0, as if all had been told.
TEST(ProgressDisplay, FailedWriteIsRemembered) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  {
    ProgressDisplay display(full, false);
    EXPECT_FALSE(display.HasFailed());
    display.TableFinished(Counts(1, 2, 0, 1.0));
    EXPECT_TRUE(display.HasFailed());
  }
  close(full);
}

}  // namespace

}  // namespace outline_extrude::batch
