// Files to remove when a signal ends the program: the temporary files that must keep a
// name where the system gives no other way to reach them. On POSIX systems the handler
// of SIGINT, SIGTERM and SIGHUP removes them and then ends the program by the same
// signal, as it would have ended without one; on Windows the console's handler
// (SetConsoleCtrlHandler: Ctrl-C, Ctrl-Break, the console's closing, the end of the
// session) removes them and lets the system's handler end the program. The platform's
// part is cli/platform/signal_cleanup_*.cpp.
#pragma once

#include <string>

#include "io/file_system.h"

namespace zad::cli {

// Until ForgetOnSignal, path is removed if one of the signals comes; false when every
// place for a path is taken (or it does not fit one).
bool RemoveOnSignal(const std::string& path);
void ForgetOnSignal(const std::string& path);

// Holds back, for the object's life, the removal and the end that a signal brings, so
// that a file can be made and handed to RemoveOnSignal in one step that no signal cuts
// halfway: on POSIX systems the signals are blocked (SignalsHeldBack); on Windows the
// console's handler waits until the object goes.
class CleanupHeldBack {
 public:
  CleanupHeldBack();
  ~CleanupHeldBack();
  CleanupHeldBack(const CleanupHeldBack&) = delete;
  CleanupHeldBack& operator=(const CleanupHeldBack&) = delete;

 private:
  SignalsHeldBack signals_;
};

}  // namespace zad::cli
