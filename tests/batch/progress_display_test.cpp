// Progress display: the estimate of the time left, the status text, and what reaches
// the output: plain lines with no control character off a terminal, one redrawn line
// on one.
#include "batch/progress_display.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace outline_extrude::batch {

namespace {

TEST(EstimateSecondsLeft, PaceOfTheTablesDoneSoFar) {
  EXPECT_FALSE(EstimateSecondsLeft({0, 8, 0, 5.0}));
  EXPECT_DOUBLE_EQ(*EstimateSecondsLeft({2, 8, 0, 10.0}), 30.0);
  EXPECT_DOUBLE_EQ(*EstimateSecondsLeft({8, 8, 1, 40.0}), 0.0);
}

TEST(ProgressText, DoneFailedElapsedAndLeft) {
  EXPECT_EQ(ProgressText({0, 8, 0, 1.0}), "0/8 done, 0 failed, 1.0 s elapsed");
  EXPECT_EQ(ProgressText({2, 8, 1, 30.0}),
            "2/8 done, 1 failed, 30.0 s elapsed, about 1 min 30 s left");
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
    display.Redraw({0, 2, 0, 0.5});
    display.TableFinished({1, 2, 1, 2.0});
    display.Redraw({1, 2, 1, 3.0});
    display.Clear();
    display.TableFinished({2, 2, 1, 4.0});
  }
  const std::string text = Written();
  EXPECT_EQ(text,
            "outline-extrude-batch: 1/2 done, 1 failed, 2.0 s elapsed, about 2.0 s left\n"
            "outline-extrude-batch: 2/2 done, 1 failed, 4.0 s elapsed, about 0.0 s left\n");
  for (const char c : text) EXPECT_TRUE(c == '\n' || (c >= ' ' && c < 127)) << int(c);
}

TEST_F(DisplayOutput, LiveOutputRedrawsOneLineAndErasesItAtTheEnd) {
  {
    ProgressDisplay display(fds_[1], true);
    display.Redraw({0, 2, 0, 0.5});
    display.TableFinished({1, 2, 0, 2.0});
  }
  EXPECT_EQ(Written(),
            "\r\033[K0/2 done, 0 failed, 0.5 s elapsed"
            "\r\033[K1/2 done, 0 failed, 2.0 s elapsed, about 2.0 s left"
            "\r\033[K");
}

// A full standard error ended the batch with 0, as if all had been told.
TEST(ProgressDisplay, FailedWriteIsRemembered) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  {
    ProgressDisplay display(full, false);
    EXPECT_FALSE(display.HasFailed());
    display.TableFinished({1, 2, 0, 1.0});
    EXPECT_TRUE(display.HasFailed());
  }
  close(full);
}

}  // namespace

}  // namespace outline_extrude::batch
