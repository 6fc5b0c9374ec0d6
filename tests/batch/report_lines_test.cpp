// Report lines: each kind of table line, with the stage decoded from the converter's
// status and the check's warnings, the summary and durations.
#include "batch/report_lines.h"

#include "names/stages.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace outline_extrude::batch {

namespace {

// The wait status of a process that exited with `status` or was ended by `signal`.
int Exited(int status) { return status << 8; }
// In a Linux wait status the low seven bits hold the signal and the next byte the exit status. A
// bare signal number therefore reads as ended by that signal, without the core dump bit, and 152
// << 8 reads as an exit with 152.
int Signalled(int signalNumber) { return signalNumber; }

// A process passes on only the low eight bits of its exit value, so -104 arrives as 256 - 104 =
// 152. Decoding goes back the same way: 152 - 256 = -104, and the stage is 104 - 100 = 4. The rows
// 155 and 145 stand for -101 and -111, one past each end of the listed stages, and must be
// reported as no stage, just like a plain 1 or 127.
TEST(DescribeFailedStatus, DecodesEveryStageOfAOneTableRun) {
  const struct {
    int status;
    const char* text;
  } cases[] = {
      {154, "failed at stage 2: the name does not end in .csv (exit -102)"},
      {153, "failed at stage 3: the table cannot be opened (exit -103)"},
      {152, "failed at stage 4: no outline could be built (exit -104)"},
      {151, "failed at stage 5: the .stl file could not be written (exit -105)"},
      {148, "failed at stage 8: the .vtp file could not be written (exit -108)"},
      {147, "failed at stage 9: a .jpg picture could not be written (exit -109)"},
      {146, "failed at stage 10: a .png picture could not be written (exit -110)"},
      {155, "failed with exit status 155, which is no stage of outline-extrude"},
      {145, "failed with exit status 145, which is no stage of outline-extrude"},
      {1, "failed with exit status 1, which is no stage of outline-extrude"},
      {127, "failed with exit status 127, which is no stage of outline-extrude"},
  };
  for (const auto& entry : cases) {
    // All rows share one expectation, so the trace is what tells which status failed.
    SCOPED_TRACE(entry.status);
    EXPECT_EQ(DescribeFailedStatus(entry.status), entry.text);
  }
}

TEST(StageMeaning, EveryStageHasAMeaningAndNothingElseHas) {
  // Raising LastStage without giving the new stage a meaning fails here. A null pointer is the
  // answer for a number that is no stage, so callers can tell the two apart.
  for (int stage = FirstStage; stage <= LastStage; ++stage) EXPECT_NE(StageMeaning(stage), nullptr);
  EXPECT_EQ(StageMeaning(NoFailure), nullptr);
  EXPECT_EQ(StageMeaning(LastStage + 1), nullptr);
}

struct LineCase {
  const char* name;
  TableOutcome outcome;
  const char* line;
};

// The table name is fixed because the expected lines below spell it out. The check's fields keep
// their defaults; Checked() fills them in.
TableOutcome Outcome(TableResult result, int exitStatus, int signalNumber, double seconds,
                     int fileCount) {
  TableOutcome outcome;
  outcome.table = "maps/a.csv";
  outcome.result = result;
  outcome.exitStatus = exitStatus;
  outcome.signal = signalNumber;
  outcome.seconds = seconds;
  outcome.fileCount = fileCount;
  return outcome;
}

// Takes the outcome by value and returns it, so that it can wrap a call of Outcome(). The count
// and the list of warnings are kept in step, and the line numbers run from 1: two warnings give
// "maps/a.csv:1: ..." and "maps/a.csv:2: ...". With 0 warnings the outcome is still marked as
// checked.
TableOutcome Checked(TableOutcome outcome, int warnings, int failedStatus = 0) {
  outcome.checked = true;
  outcome.check.warningCount = warnings;
  for (int k = 1; k <= warnings; ++k) {
    outcome.check.warnings.push_back("maps/a.csv:" + std::to_string(k) + ": warning: w [c]");
  }
  outcome.check.failedStatus = failedStatus;
  return outcome;
}

// The rows also fix what a line leaves out: the killed and stopped tables have 12 files that go
// unmentioned, and a check without warnings adds nothing. A check that failed itself is told by
// its own status, apart from the converter's: 153 gives stage 3, and the 2 follows in brackets.
// Times are rounded to a tenth below a minute (9.44 to 9.4) and to whole seconds above it.
const LineCase LineCases[] = {
    {"Converted", Outcome(TableResult::Converted, 0, 0, 9.44, 58),
     "maps/a.csv: ok, 58 files, 9.4 s"},
    {"Failed", Outcome(TableResult::Failed, 152, 0, 0.2, 0),
     "maps/a.csv: failed at stage 4: no outline could be built (exit -104)"},
    {"Killed", Outcome(TableResult::Killed, 0, SIGKILL, 3, 12),
     "maps/a.csv: killed by signal 9 (SIGKILL)"},
    {"Stopped", Outcome(TableResult::Stopped, 0, SIGTERM, 3.04, 12),
     "maps/a.csv: stopped after 3.0 s, not converted"},
    {"Skipped", Outcome(TableResult::Skipped, 0, 0, 0, 58),
     "maps/a.csv: skipped, its 58 files are up to date"},
    {"OneWarning", Checked(Outcome(TableResult::Converted, 0, 0, 61, 58), 1),
     "maps/a.csv: ok, 58 files, 1 min 01 s, 1 check warning"},
    {"WarningsOfAFailure", Checked(Outcome(TableResult::Failed, 152, 0, 0, 0), 5),
     "maps/a.csv: failed at stage 4: no outline could be built (exit -104), 5 check warnings"},
    {"CheckedWithoutWarning", Checked(Outcome(TableResult::Converted, 0, 0, 1, 58), 0),
     "maps/a.csv: ok, 58 files, 1.0 s"},
    {"RefusedByStrict", Checked(Outcome(TableResult::Refused, 0, 0, 0, 0), 2),
     "maps/a.csv: not converted: 2 check warnings (--strict)"},
    {"CheckFailed", Checked(Outcome(TableResult::Failed, 153, 0, 0, 0), 0, 2),
     "maps/a.csv: failed at stage 3: the table cannot be opened (exit -103), the check failed "
     "(status 2)"},
};

TEST(OutcomeLine, OneLinePerKindOfOutcome) {
  for (const LineCase& entry : LineCases) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(OutcomeLine(entry.outcome), entry.line);
  }
}

// Three warnings are quoted at most. With four, the last is still counted and not quoted: 4 - 3 =
// 1 gives the singular "warning", 9 - 3 = 6 the plural.
TEST(WarningLines, TheFirstThreeThenHowManyMore) {
  const struct {
    const char* name;
    int warnings;
    std::vector<std::string> lines;
  } cases[] = {
      {"None", 0, {}},
      {"Three",
       3,
       {"maps/a.csv:1: warning: w [c]", "maps/a.csv:2: warning: w [c]",
        "maps/a.csv:3: warning: w [c]"}},
      {"Four",
       4,
       {"maps/a.csv:1: warning: w [c]", "maps/a.csv:2: warning: w [c]",
        "maps/a.csv:3: warning: w [c]", "maps/a.csv: +1 more warning"}},
      {"Nine",
       9,
       {"maps/a.csv:1: warning: w [c]", "maps/a.csv:2: warning: w [c]",
        "maps/a.csv:3: warning: w [c]", "maps/a.csv: +6 more warnings"}},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(WarningLines(Checked(Outcome(TableResult::Converted, 0, 0, 1, 58), entry.warnings)),
              entry.lines);
  }
}

// A stop request does not undo a finished conversion: exit 0 stays Converted. Otherwise the
// request decides, whether the process died of the signal or caught it and exited with 143 (128 +
// 15). In that last case the outcome is Stopped and its exit status stays 0.
TEST(OutcomeOfWaitStatus, TellsExitsSignalsAndStops) {
  const struct {
    const char* name;
    int waitStatus;
    bool stopRequested;
    TableResult result;
    int exitStatus, signal;
  } cases[] = {
      {"Success", Exited(0), false, TableResult::Converted, 0, 0},
      {"SuccessWhileStopping", Exited(0), true, TableResult::Converted, 0, 0},
      {"StageFailure", Exited(152), false, TableResult::Failed, 152, 0},
      {"Signal", Signalled(SIGSEGV), false, TableResult::Killed, 0, SIGSEGV},
      {"TerminatedWhenAsked", Signalled(SIGTERM), true, TableResult::Stopped, 0, SIGTERM},
      {"ExitedWhenAsked", Exited(143), true, TableResult::Stopped, 0, 0},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    const TableOutcome outcome =
        OutcomeOfWaitStatus("t.csv", entry.waitStatus, entry.stopRequested);
    EXPECT_EQ(outcome.table, "t.csv");
    EXPECT_EQ(outcome.result, entry.result);
    EXPECT_EQ(outcome.exitStatus, entry.exitStatus);
    EXPECT_EQ(outcome.signal, entry.signal);
  }
}

// One tally is carried through the whole test, so each expected line builds on the calls before
// it.
TEST(SummaryLine, CountsEachKindAndNamesWarningsAndStopsOnlyWhenThereAreSome) {
  BatchTally tally;
  for (const TableResult result :
       {TableResult::Converted, TableResult::Converted, TableResult::Failed, TableResult::Killed,
        TableResult::Skipped}) {
    // Each outcome gets the same exit status and signal, even the converted ones, so the counts
    // can only follow the result. Failed and Killed together make the "2 failed".
    Tally(tally, Checked(Outcome(result, 152, 9, 1, 0), 0));
  }
  // The batch's time is set apart from the tables' times. The outcomes tallied later bring seconds
  // of their own, yet the line must stay at 1 min 12 s.
  tally.seconds = 72.4;
  EXPECT_EQ(SummaryLine(tally), "summary: 2 converted, 2 failed, 1 skipped, 1 min 12 s");
  Tally(tally, Outcome(TableResult::Stopped, 0, SIGTERM, 1, 0));
  // A table that was not started has no outcome to tally, so its count is set directly.
  tally.notStarted = 3;
  EXPECT_EQ(SummaryLine(tally),
            "summary: 2 converted, 2 failed, 1 skipped, 1 stopped, 3 not started, 1 min 12 s");
  // Warned about: converted with warnings, or refused and failed under --strict.
  Tally(tally, Checked(Outcome(TableResult::Converted, 0, 0, 1, 58), 4));
  // The refused table raises the failures from 2 to 3 but leaves "with warnings" at 1. That number
  // counts converted tables, not warnings, of which the one before had four.
  Tally(tally, Checked(Outcome(TableResult::Refused, 0, 0, 0, 0), 2));
  EXPECT_EQ(SummaryLine(tally),
            "summary: 3 converted (1 with warnings), 3 failed, 1 skipped, 1 stopped, 3 not "
            "started, 1 min 12 s");
  EXPECT_TRUE(IsFailure(TableResult::Refused));
}

// The unit is chosen after rounding: 59.94 stays "59.9 s", but 59.96 would round to 60.0 and so
// becomes "1 min 00 s". Negative times show as zero. From an hour on the seconds are dropped: 7505
// is 2 h, 5 min and 5 s.
TEST(FormatDuration, SecondsMinutesHours) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0.0 s"},          {-0.5, "0.0 s"},       {9.44, "9.4 s"},         {59.94, "59.9 s"},
      {59.96, "1 min 00 s"}, {125.4, "2 min 05 s"}, {3599.4, "59 min 59 s"}, {3600, "1 h 00 min"},
      {7505, "2 h 05 min"}};
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.seconds);
    EXPECT_EQ(FormatDuration(entry.seconds), entry.text);
  }
}

}  // namespace

}  // namespace outline_extrude::batch
