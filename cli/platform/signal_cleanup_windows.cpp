// The console's handler on Windows: it runs on a thread of its own while the program
// goes on, removes the files given to it and ends the program as the system's handler
// would, with the status STATUS_CONTROL_C_EXIT (Wine's handler would end it with 0,
// which a caller would take for success). A file that the program has open without
// letting others delete it (the C run-time's fopen) cannot be removed until it is
// closed: the handler tries again for a while, as the program goes on.
#include <windows.h>

#include <atomic>

#include "cli/platform/signal_places.h"
#include "cli/signal_cleanup.h"

namespace zad::cli {
namespace {

// Tries at removing the files, a few milliseconds apart, before the handler gives up.
constexpr int RemoveAttempts = 200;
constexpr DWORD RemoveInterval = 5;

std::atomic<bool> installed{false};

// Held by the program while it makes a file and hands it over (CleanupHeldBack), and by
// the handler from its start to the program's end: once the handler has it, no other
// file is made.
SRWLOCK gate = SRWLOCK_INIT;
// How many CleanupHeldBack objects the program holds (the commands run on one thread):
// the first takes the gate.
int heldBack = 0;

// Whether the file at path is gone now: removed, or never made.
bool Removed(const char* path) {
  if (DeleteFileA(path) != 0) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

BOOL WINAPI RemoveAndEnd(DWORD event) {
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
  using namespace signal_places;
  AcquireSRWLockExclusive(&gate);  // never released: the program ends
  bool left[Count];
  for (int i = 0; i < Count; ++i) left[i] = used[i].load();
  for (int attempt = 0; attempt < RemoveAttempts; ++attempt) {
    bool any = false;
    for (int i = 0; i < Count; ++i) {
      if (left[i]) left[i] = used[i].load() && !Removed(paths[i]);
      any = any || left[i];
    }
    if (!any) break;
    Sleep(RemoveInterval);
  }
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

void signal_places::InstallHandler() {
  if (!installed.exchange(true)) SetConsoleCtrlHandler(RemoveAndEnd, TRUE);
}

CleanupHeldBack::CleanupHeldBack() {
  signal_places::InstallHandler();
  if (heldBack++ == 0) AcquireSRWLockExclusive(&gate);
}

CleanupHeldBack::~CleanupHeldBack() {
  if (--heldBack == 0) ReleaseSRWLockExclusive(&gate);
}

}  // namespace zad::cli
