// Command session: the command's status as shells give it, signals passed on to the
// command, and the command in a session of its own.
#include "display/command_session.h"

#include "support/file_contents.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace outline_extrude::display {

namespace {

// The stop signals of outline-extrude-with-display, held for the test's length.
class CommandSession : public testing::Test {
 protected:
  processes::StopSignals signals_{SIGHUP, SIGINT, SIGQUIT, SIGTERM};
};

TEST_F(CommandSession, StatusIsTheCommandsOrTheSignalsOr127And126) {
  const ScratchDirectory directory("command_session_");
  const std::string plain = directory.File("plain");
  WriteFile(plain, "not a program\n");
  const struct {
    const char* name;
    std::vector<std::string> command;
    int status;
  } cases[] = {
      {"Exit", {"sh", "-c", "exit 5"}, 5},
      {"Signal", {"sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
      {"NotFound", {"no-such-command-of-ours"}, CommandNotFoundStatus},
      {"NotExecutable", {plain}, CommandNotRunStatus},
  };
  ASSERT_TRUE(signals_.IsReady());
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(RunInSession(entry.command, signals_), entry.status);
  }
}

TEST_F(CommandSession, CommandRunsInASessionOfItsOwn) {
  const ScratchDirectory directory("command_session_");
  const std::string session = directory.File("session");
  ASSERT_EQ(RunInSession({"sh", "-c", "cut -d' ' -f6 /proc/$$/stat >'" + session + "'"}, signals_),
            0);
  EXPECT_NE(ReadFile(session), std::to_string(getsid(0)) + "\n");
  EXPECT_NE(ReadFile(session), "");
}

// A stop signal that came before the command started is passed on once it runs.
TEST_F(CommandSession, StopSignalWaitingIsPassedOnToTheCommand) {
  raise(SIGTERM);  // held: would end this test process, were it delivered
  EXPECT_EQ(RunInSession({"sleep", "30"}, signals_), 128 + SIGTERM);
}

}  // namespace

}  // namespace outline_extrude::display
