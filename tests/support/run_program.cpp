/*
 * Starts a program with posix_spawn, waits for it to end and hands back its exit code with both
 * output streams as text. The streams land in files of a temporary folder, read after the wait and
 * removed with the folder on return. The child's environment is this process's own, merged with
 * the caller's settings.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/temp_dir.h"

extern char** environ;

namespace zadtest {
namespace {

// The inherited environment with settings in place of the entries of their names.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& settings) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string inherited = *entry;
    // The name keeps its '=', so that a setting PATHS=x leaves an inherited PATH=/bin alone.
    const std::string name = inherited.substr(0, inherited.find('=') + 1);
    bool replaced = false;
    for (const std::string& setting : settings) replaced = replaced || setting.compare(0, name.size(), name) == 0;
    if (!replaced) entries.push_back(inherited);
  }
  entries.insert(entries.end(), settings.begin(), settings.end());
  return entries;
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& settings, const std::string& input) {
  // The two streams go to files, so that neither can fill a pipe and stall the program.
  TempDir dir;
  const std::string outPath = dir.File("stdout");
  const std::string errPath = dir.File("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<char*> argv;
  std::vector<std::string> storage;
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  // Pointers are taken only once storage is complete: a growing vector would move its strings and
  // leave them dangling.
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = EnvironmentWith(settings);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  ProgramResult result;
  pid_t pid = 0;
  // posix_spawn takes the path as given, without searching PATH, and returns its error number
  // instead of setting errno.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    result.err = "cannot start " + program;
    return result;
  }
  int status = 0;
  pid_t waited = 0;
  // A signal handled here can interrupt the wait; the child is still running then, so wait again.
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // After death by a signal exitCode stays -1, and the output written so far is still collected.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = ReadText(outPath);
  result.err = ReadText(errPath);
  return result;
}

}  // namespace zadtest
