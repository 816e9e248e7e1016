#include "cli/signal_cleanup.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace zad::cli {
namespace {

constexpr int Places = 8;
constexpr size_t PathRoom = 4096;

// Each place holds a path while its flag is set; the handler reads only those, and
// reads no memory that the program may be changing (a place is written while unset).
char paths[Places][PathRoom];
std::atomic<bool> used[Places];
std::atomic<bool> installed{false};

extern "C" void RemoveAndEnd(int signal) {
  for (int i = 0; i < Places; ++i) {
    if (used[i].load()) unlink(paths[i]);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void Install() {
  if (installed.exchange(true)) return;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    // A signal that the program's caller ignores stays ignored.
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

// The blocked signals are all it takes.
CleanupHeldBack::CleanupHeldBack() = default;
CleanupHeldBack::~CleanupHeldBack() = default;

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
