/*
 * Turns what happened to a table into the text of the report. OutcomeOfWaitStatus makes a
 * TableOutcome from a wait status and leaves the time, file count and check for its caller to fill
 * in; OutcomeLine and WarningLines then put it into words. Tally adds the same outcome to the
 * totals that SummaryLine prints. The functions share no state.
 */
#include "batch/report_lines.h"

#include "names/stages.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace outline_extrude::batch {

namespace {

std::string Plural(int count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// The two parts are independent, so a line can carry both a warning count and the checker's own
// failure.
std::string CheckSuffix(const TableOutcome& outcome) {
  if (!outcome.checked) return "";
  std::string suffix;
  // A refused table's line counts its warnings already.
  if (outcome.check.warningCount > 0 && outcome.result != TableResult::Refused) {
    suffix += ", " + Plural(outcome.check.warningCount, "check warning", "check warnings");
  }
  if (outcome.check.failedStatus != 0) {
    suffix += ", the check failed (status " + std::to_string(outcome.check.failedStatus) + ")";
  }
  return suffix;
}

}  // namespace

bool IsFailure(TableResult result) {
  return result == TableResult::Failed || result == TableResult::Killed ||
         result == TableResult::Refused;
}

TableOutcome OutcomeOfWaitStatus(const std::string& table, int waitStatus, bool stopRequested) {
  TableOutcome outcome;
  outcome.table = table;
  // Exit 0 is tested before the stop request, so a converter that finished although told to stop
  // still counts as Converted. The status must be that of an ended child: a merely stopped one
  // would fall through to Failed.
  if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0) {
    outcome.result = TableResult::Converted;
  } else if (stopRequested) {
    outcome.result = TableResult::Stopped;
    // A converter that caught the signal and exited by itself leaves signal at 0.
    if (WIFSIGNALED(waitStatus)) outcome.signal = WTERMSIG(waitStatus);
  } else if (WIFSIGNALED(waitStatus)) {
    outcome.result = TableResult::Killed;
    outcome.signal = WTERMSIG(waitStatus);
  } else {
    outcome.result = TableResult::Failed;
    outcome.exitStatus = WEXITSTATUS(waitStatus);
  }
  return outcome;
}

std::string DescribeSignal(int signalNumber) {
  // Null for a number without an abbreviation, such as a real-time signal; then only the number is
  // shown.
  const char* name = sigabbrev_np(signalNumber);
  return "signal " + std::to_string(signalNumber) + (name ? std::string(" (SIG") + name + ")" : "");
}

std::string ErrorText(int errorNumber) {
  std::string text = std::strerror(errorNumber);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

std::string DescribeFailedStatus(int exitStatus) {
  const std::optional<int> stage = StageOfOneTableStatus(exitStatus);
  if (!stage) {
    return "failed with exit status " + std::to_string(exitStatus) +
           ", which is no stage of outline-extrude";
  }
  // An exit status keeps only 8 bits: a process that ends with -104 is seen as 152. The signed
  // code is therefore worked out again from the stage.
  return "failed at stage " + std::to_string(*stage) + ": " + StageMeaning(*stage) + " (exit " +
         std::to_string(ExitCodeFor(*stage, 1)) + ")";
}

std::string OutcomeLine(const TableOutcome& outcome) {
  std::string line = outcome.table + ": ";
  switch (outcome.result) {
    case TableResult::Converted:
      line += "ok, " + Plural(outcome.fileCount, "file", "files") + ", " +
              FormatDuration(outcome.seconds);
      break;
    case TableResult::Failed: line += DescribeFailedStatus(outcome.exitStatus); break;
    case TableResult::Killed: line += "killed by " + DescribeSignal(outcome.signal); break;
    case TableResult::Stopped:
      line += "stopped after " + FormatDuration(outcome.seconds) + ", not converted";
      break;
    case TableResult::Skipped:
      line += "skipped, its " + std::to_string(outcome.fileCount) + " files are up to date";
      break;
    case TableResult::Refused:
      line += "not converted: " +
              Plural(outcome.check.warningCount, "check warning", "check warnings") + " (--strict)";
      break;
  }
  return line + CheckSuffix(outcome);
}

std::vector<std::string> WarningLines(const TableOutcome& outcome) {
  if (!outcome.checked) return {};
  const std::vector<std::string>& warnings = outcome.check.warnings;
  if (warnings.size() <= FirstWarningsShown) return warnings;
  std::vector<std::string> lines(warnings.begin(), warnings.begin() + FirstWarningsShown);
  // Counted from warningCount, not from the list: with a limit of 3 and a count of 5 the last line
  // says +2.
  const int more = outcome.check.warningCount - FirstWarningsShown;
  lines.push_back(outcome.table + ": +" + Plural(more, "more warning", "more warnings"));
  return lines;
}

void Tally(BatchTally& tally, const TableOutcome& outcome) {
  switch (outcome.result) {
    case TableResult::Converted:
      ++tally.converted;
      // withWarnings is a part of converted, not a group of its own. Tally leaves notStarted and
      // seconds to its caller.
      if (outcome.checked && outcome.check.warningCount > 0) ++tally.withWarnings;
      break;
    case TableResult::Failed:
    case TableResult::Killed:
    case TableResult::Refused: ++tally.failed; break;
    case TableResult::Stopped: ++tally.stopped; break;
    case TableResult::Skipped: ++tally.skipped; break;
  }
}

std::string SummaryLine(const BatchTally& tally) {
  std::string line = "summary: " + std::to_string(tally.converted) + " converted";
  if (tally.withWarnings > 0) line += " (" + std::to_string(tally.withWarnings) + " with warnings)";
  line += ", " + std::to_string(tally.failed) + " failed, " + std::to_string(tally.skipped) +
          " skipped";
  if (tally.stopped > 0) line += ", " + std::to_string(tally.stopped) + " stopped";
  if (tally.notStarted > 0) line += ", " + std::to_string(tally.notStarted) + " not started";
  return line + ", " + FormatDuration(tally.seconds);
}

std::string FormatDuration(double seconds) {
  char text[32];
  // From 59.95 on, one decimal would round to 60.0 s, so the minute form takes over: 59.96 rounds
  // to 60 and reads 1 min 00 s.
  if (seconds < 59.95) {
    std::snprintf(text, sizeof text, "%.1f s", seconds < 0 ? 0.0 : seconds);
    return text;
  }
  const long whole = std::lround(seconds);
  if (whole < 3600) {
    std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
  } else {
    // Rounding came before the choice of form, so 3599.6 reads 1 h 00 min and not 60 min 00 s.
    // Leftover seconds are dropped here: 3779 gives 1 h 02 min.
    std::snprintf(text, sizeof text, "%ld h %02ld min", whole / 3600, whole % 3600 / 60);
  }
  return text;
}

}  // namespace outline_extrude::batch
