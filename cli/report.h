// Exit codes and the two kinds of message the program gives on standard error.
#pragma once

#include <string>

namespace zad::cli {

enum ExitCode : int {
  ExitDone = 0,
  ExitFailed = 1,  // the conversion, the read or a write failed
  ExitUsage = 2,   // the command line asks for something that cannot be done
};

// "zadsplash COMMAND: MESSAGE" and a pointer to the command's help; returns ExitUsage.
int UsageError(const std::string& command, const std::string& message);
// "zadsplash COMMAND: FILE: REASON"; returns ExitFailed.
int Failed(const std::string& command, const std::string& file, const std::string& reason);
// "zadsplash COMMAND: REASON" for a reason that names its file itself (the library's
// ZadSplashLastError); returns ExitFailed.
int FailedAsTheLibrarySays(const std::string& command, const char* reason);
// "zadsplash COMMAND: warning: WARNING" for a warning that names its file itself (the
// library's ZadSplashLastWarning): the command went on.
void Warned(const std::string& command, const std::string& warning);

}  // namespace zad::cli
