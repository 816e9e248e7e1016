/*
 * Prints the program's messages on standard error. The error functions also return the matching
 * exit code, so that a command can report and end in one return statement.
 */
#include "cli/report.h"

#include <cstdio>

namespace zad::cli {

int UsageError(const std::string& command, const std::string& message) {
  // With no command, both the message and the hint name the bare program: "Try 'zadsplash
  // --help'."
  const std::string prefix = command.empty() ? "zadsplash" : "zadsplash " + command;
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", prefix.c_str(), message.c_str(), prefix.c_str());
  return ExitUsage;
}

int Failed(const std::string& command, const std::string& file, const std::string& reason) {
  std::fprintf(stderr, "zadsplash %s: %s: %s\n", command.c_str(), file.c_str(), reason.c_str());
  return ExitFailed;
}

int FailedAsTheLibrarySays(const std::string& command, const char* reason) {
  std::fprintf(stderr, "zadsplash %s: %s\n", command.c_str(), reason);
  return ExitFailed;
}

void Warned(const std::string& command, const std::string& warning) {
  std::fprintf(stderr, "zadsplash %s: warning: %s\n", command.c_str(), warning.c_str());
}

}  // namespace zad::cli
