// Job runner's signals: the stop signals and SIGCHLD are blocked while the batch runs,
// an ignored one is left alone (nohup), and the mask comes back afterwards with a stop
// signal that came meanwhile taken, not delivered.
#include "batch/job_runner.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

bool IsBlocked(int signalNumber) {
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, signalNumber) == 1;
}

TEST(BatchSignals, BlockedWhileTheBatchRunsThenGivenBack) {
  ASSERT_FALSE(IsBlocked(SIGHUP));
  {
    BatchSignals signals;
    ASSERT_TRUE(signals.IsReady());
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) EXPECT_TRUE(IsBlocked(number));
    EXPECT_EQ(signals.Restore(), 0);
    // After the conversions nothing is blocked: a named pipe for the list, a full
    // pipe for the report, must not make the batch deaf to Ctrl-C.
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) EXPECT_FALSE(IsBlocked(number));
  }
  EXPECT_FALSE(IsBlocked(SIGCHLD));
}

TEST(BatchSignals, StopSignalThatCameLateIsTakenNotDelivered) {
  BatchSignals signals;
  ASSERT_TRUE(signals.IsReady());
  raise(SIGHUP);  // would end this test process, were it delivered
  EXPECT_EQ(signals.Restore(), SIGHUP);
}

TEST(BatchSignals, IgnoredSignalIsLeftIgnored) {
  struct sigaction ignore = {}, previous = {}, during = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &previous);
  {
    BatchSignals signals;
    EXPECT_FALSE(IsBlocked(SIGINT));  // a blocked signal would be queued even so
    EXPECT_TRUE(IsBlocked(SIGTERM));
    raise(SIGINT);
    EXPECT_EQ(signals.Restore(), 0);
    sigaction(SIGINT, nullptr, &during);
  }
  sigaction(SIGINT, &previous, nullptr);
  EXPECT_EQ(during.sa_handler, SIG_IGN);
}

}  // namespace
