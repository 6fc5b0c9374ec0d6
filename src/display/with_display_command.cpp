#include "display/with_display_command.h"

#include "cli/command_line.h"
#include "cli/command_output.h"
#include "display/command_session.h"
#include "processes/private_display.h"
#include "processes/shader_cache.h"
#include "processes/stop_signals.h"

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace outline_extrude::display {

namespace {

constexpr const char* CommandName = "outline-extrude-with-display";
constexpr int SignalStatusBase = 128;

constexpr const char* UsageLine = "usage: outline-extrude-with-display COMMAND [ARGUMENT...]\n";
constexpr const char* Usage =
    "Runs COMMAND with an X display that can render: the one DISPLAY names when it opens\n"
    "and has OpenGL (GLX), else a private Xvfb started for it and stopped after it.\n"
    "Where Mesa's shader cache cannot be written, COMMAND gets a private one\n"
    "(MESA_SHADER_CACHE_DIR), and a note says so.\n"
    "SIGHUP, SIGINT, SIGQUIT and SIGTERM are passed on to COMMAND, once; Ctrl-Z (SIGTSTP)\n"
    "stops COMMAND with this program.\n"
    "  --         end of the options: COMMAND may start with '-'\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "Exit status: COMMAND's, or 128 + N when signal N ended it; 1 when Xvfb could not be\n"
    "started; 2 when no COMMAND is given; 126 or 127 when COMMAND cannot be run.\n";

// The options, in the order of Option; the first operand is the command.
enum Option : std::size_t { HelpOption, VersionOption };
constexpr cli::OptionRule Options[] = {{"help", 0}, {"version", 0}};

// Prints --help or --version; a text that could not be written is an error too.
int PrintInformation(const std::string& text) {
  int error = 0;
  if (cli::WriteAndFlush(stdout, text, error)) return 0;
  cli::PrintMessage(stderr, CommandName,
                    std::string("cannot write to standard output: ") + std::strerror(error));
  return cli::UsageErrorStatus;
}

// Runs the command on a private Xvfb; `state` tells why DISPLAY would not do.
int RunOnPrivateDisplay(const std::vector<std::string>& command, processes::DisplayState state) {
  // Held from here on: a stop signal before the command runs ends this program with
  // 128 + its number, Xvfb stopped first; later ones are passed on to the command.
  processes::StopSignals signals({SIGHUP, SIGINT, SIGQUIT, SIGTERM});
  if (!signals.IsReady()) {
    cli::PrintMessage(stderr, CommandName, "cannot set up signal handling");
    return XvfbFailedStatus;
  }
  const std::string note = processes::PrivateDisplayNote(state);
  if (!note.empty()) cli::PrintMessage(stderr, CommandName, "note: " + note);
  processes::PrivateDisplay display;
  std::string error;
  const bool started = processes::StartPrivateDisplay(display, error, &signals);
  if (signals.IsStopPending()) {
    display.Stop();
    return SignalStatusBase + signals.Restore();
  }
  if (!started) {
    cli::PrintMessage(stderr, CommandName, error);
    return XvfbFailedStatus;
  }
  signals.TakeSuspend();  // Ctrl-Z stops the command with this program
  const int status = RunInSession(command, signals);
  display.Stop();
  return status;
}

}  // namespace

int RunWithDisplay(int argc, const char* const argv[]) {
  const cli::CommandLine commandLine = cli::ReadCommandLine(
      argc, argv, {std::begin(Options), std::end(Options)}, cli::OperandPlace::AfterOptions);
  if (!commandLine.error.empty()) {
    cli::PrintUsageError(stderr, CommandName, commandLine.error);
    return cli::UsageErrorStatus;
  }
  for (const cli::OptionUse& use : commandLine.options) {
    if (use.option == HelpOption) return PrintInformation(std::string(UsageLine) + Usage);
    if (use.option == VersionOption) return PrintInformation(cli::VersionText(CommandName));
  }
  const std::vector<std::string>& command = commandLine.operands;
  if (command.empty()) {
    std::fputs(UsageLine, stderr);
    return cli::UsageErrorStatus;
  }
  const std::string cacheNote = processes::ProvideShaderCache();
  if (!cacheNote.empty()) cli::PrintMessage(stderr, CommandName, "note: " + cacheNote);
  const processes::DisplayState state = processes::CheckDisplay();
  if (state == processes::DisplayState::Usable) return ExecCommand(command);
  return RunOnPrivateDisplay(command, state);
}

}  // namespace outline_extrude::display
