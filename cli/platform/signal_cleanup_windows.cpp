// The console's handler on Windows: it runs on a thread of its own while the program
// goes on, removes the files given to it and ends the program as the system's handler
// would, with the status STATUS_CONTROL_C_EXIT (Wine's handler would end it with 0,
// which a caller would take for success). A file that the program has
// open without letting others delete it (the C run-time's fopen) cannot be removed
// until it is closed: the handler tries again for a while, as the program goes on.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "cli/signal_cleanup.h"

namespace zad::cli {
namespace {

constexpr int Places = 8;
constexpr size_t PathRoom = MAX_PATH;
// Tries at removing the files, a few milliseconds apart, before the handler gives up.
constexpr int RemoveAttempts = 200;
constexpr DWORD RemoveInterval = 5;

// Each place holds a path while its flag is set; the handler reads only those (a place
// is written while unset).
char paths[Places][PathRoom];
std::atomic<bool> used[Places];
std::atomic<bool> installed{false};

// Held by the program while it makes a file and hands it over (CleanupHeldBack), and by
// the handler from its start to the program's end: once the handler has it, no other
// file is made.
SRWLOCK gate = SRWLOCK_INIT;
// How many CleanupHeldBack objects the program holds (the commands run on one thread):
// the first takes the gate.
int heldBack = 0;

BOOL WINAPI RemoveAndPassOn(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  AcquireSRWLockExclusive(&gate);  // never released: the program ends
  bool left[Places];
  for (int i = 0; i < Places; ++i) left[i] = used[i].load();
  for (int attempt = 0; attempt < RemoveAttempts; ++attempt) {
    bool any = false;
    for (int i = 0; i < Places; ++i) {
      if (!left[i]) continue;
      const bool gone = DeleteFileA(paths[i]) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND ||
                        GetLastError() == ERROR_PATH_NOT_FOUND || !used[i].load();
      left[i] = !gone;
      any = any || left[i];
    }
    if (!any) break;
    Sleep(RemoveInterval);
  }
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

void Install() {
  if (!installed.exchange(true)) SetConsoleCtrlHandler(RemoveAndPassOn, TRUE);
}

}  // namespace

CleanupHeldBack::CleanupHeldBack() {
  Install();
  if (heldBack++ == 0) AcquireSRWLockExclusive(&gate);
}

CleanupHeldBack::~CleanupHeldBack() {
  if (--heldBack == 0) ReleaseSRWLockExclusive(&gate);
}

bool RemoveOnSignal(const std::string& path) {
  if (path.size() >= PathRoom) return false;
  Install();
  for (int i = 0; i < Places; ++i) {
    if (used[i].load()) continue;
    std::memcpy(paths[i], path.c_str(), path.size() + 1);
    used[i].store(true);
    return true;
  }
  return false;
}

void ForgetOnSignal(const std::string& path) {
  for (int i = 0; i < Places; ++i) {
    if (used[i].load() && path == paths[i]) used[i].store(false);
  }
}

}  // namespace zad::cli
