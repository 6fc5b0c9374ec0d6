// Stop signals: the stop signals and SIGCHLD are blocked while a command runs its
// children (here the batch's: SIGINT, SIGTERM, SIGHUP), an ignored one is left alone
// (nohup), and the mask comes back afterwards with a stop signal that came meanwhile
// taken, not delivered.
#include "processes/stop_signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace outline_extrude::processes {

namespace {

bool IsBlocked(int signalNumber) {
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, signalNumber) == 1;
}

TEST(StopSignals, BlockedWhileTheBatchRunsThenGivenBack) {
  ASSERT_FALSE(IsBlocked(SIGHUP));
  {
    StopSignals signals({SIGINT, SIGTERM, SIGHUP});
    ASSERT_TRUE(signals.IsReady());
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) EXPECT_TRUE(IsBlocked(number));
    EXPECT_EQ(signals.Restore(), 0);
    // After the conversions nothing is blocked: a named pipe for the list, a full
    // pipe for the report, must not make the batch deaf to Ctrl-C.
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) EXPECT_FALSE(IsBlocked(number));
  }
  EXPECT_FALSE(IsBlocked(SIGCHLD));
}

TEST(StopSignals, StopSignalThatCameLateIsTakenNotDelivered) {
  StopSignals signals({SIGINT, SIGTERM, SIGHUP});
  ASSERT_TRUE(signals.IsReady());
  raise(SIGHUP);  // would end this test process, were it delivered
  EXPECT_EQ(signals.Restore(), SIGHUP);
}

TEST(StopSignals, IgnoredSignalIsLeftIgnored) {
  struct sigaction ignore = {}, previous = {}, during = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &previous);
  {
    StopSignals signals({SIGINT, SIGTERM, SIGHUP});
    EXPECT_FALSE(IsBlocked(SIGINT));  // a blocked signal would be queued even so
    EXPECT_TRUE(IsBlocked(SIGTERM));
    raise(SIGINT);
    EXPECT_EQ(signals.Restore(), 0);
    sigaction(SIGINT, nullptr, &during);
  }
  sigaction(SIGINT, &previous, nullptr);
  EXPECT_EQ(during.sa_handler, SIG_IGN);
}

// With-display's set: SIGQUIT among them, SIGINT not; a stop signal waits, unread,
// until it is taken.
TEST(StopSignals, OnlyTheGivenSignalsAreTakenOver) {
  StopSignals signals({SIGHUP, SIGQUIT});
  ASSERT_TRUE(signals.IsReady());
  EXPECT_TRUE(IsBlocked(SIGQUIT));
  EXPECT_FALSE(IsBlocked(SIGINT));
  EXPECT_FALSE(signals.IsStopPending());
  raise(SIGQUIT);  // would end this test process, were it delivered
  EXPECT_TRUE(signals.IsStopPending());
  EXPECT_EQ(signals.Restore(), SIGQUIT);
}

// Ctrl-Z stopped the batch alone; while children run it is read, so that they can be
// stopped first, and given back afterwards.
TEST(StopSignals, F22SuspendIsReadWhileTaken) {
  StopSignals signals({SIGINT, SIGTERM, SIGHUP});
  ASSERT_TRUE(signals.IsReady());
  EXPECT_FALSE(IsBlocked(SIGTSTP));
  signals.TakeSuspend();
  EXPECT_TRUE(IsBlocked(SIGTSTP));
  raise(SIGTSTP);  // would stop this test process, were it delivered
  signalfd_siginfo info{};
  ASSERT_EQ(read(signals.Fd(), &info, sizeof info), static_cast<ssize_t>(sizeof info));
  EXPECT_EQ(info.ssi_signo, static_cast<unsigned>(SIGTSTP));
  EXPECT_FALSE(signals.IsStopPending());
  signals.ReleaseSuspend();
  EXPECT_FALSE(IsBlocked(SIGTSTP));
  EXPECT_TRUE(IsBlocked(SIGTERM));
}

TEST(StopSignals, PendingStopSignalIsNamed) {
  StopSignals signals({SIGINT, SIGTERM, SIGHUP});
  ASSERT_TRUE(signals.IsReady());
  EXPECT_EQ(signals.PendingStopSignal(), 0);
  raise(SIGTERM);
  EXPECT_EQ(signals.PendingStopSignal(), SIGTERM);
  EXPECT_EQ(signals.Restore(), SIGTERM);
}

}  // namespace

}  // namespace outline_extrude::processes
