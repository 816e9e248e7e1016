// Files to remove when a signal ends the program (SIGINT, SIGTERM, SIGHUP): the
// temporary files that must keep a name where the system gives no other way to reach
// them. The handler removes them and then ends the program by the same signal, as it
// would have ended without one.
#pragma once

#include <string>

namespace zad::cli {

// Until ForgetOnSignal, path is removed if one of the signals comes; false when every
// place for a path is taken (or it does not fit one).
bool RemoveOnSignal(const std::string& path);
void ForgetOnSignal(const std::string& path);

}  // namespace zad::cli
