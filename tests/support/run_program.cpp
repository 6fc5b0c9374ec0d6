#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In the child: only calls that are safe between fork and exec.
bool PrepareChild(const ProgramRun& run, const char* errorFile) {
  if (run.userId &&
      !(setgroups(0, nullptr) == 0 && setgid(*run.userId) == 0 && setuid(*run.userId) == 0)) {
    return false;
  }
  if (chdir(run.directory.c_str()) != 0) return false;
  if (errorFile) {
    const int error = open(errorFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (error < 0 || dup2(error, STDERR_FILENO) < 0) return false;
    close(error);
  }
  return true;
}

}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const ProgramRun& run) {
  std::vector<const char*> argv = {program.c_str()};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  const char* errorFile = run.errorFile.empty() ? nullptr : run.errorFile.c_str();
  const pid_t child = fork();
  if (child == 0) {
    if (PrepareChild(run, errorFile)) execv(argv[0], const_cast<char* const*>(argv.data()));
    _exit(ProgramDidNotStart);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
