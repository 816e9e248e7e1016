#include <unistd.h>

#include <atomic>
#include <csignal>

#include "cli/platform/signal_places.h"
#include "cli/signal_cleanup.h"

namespace zad::cli {
namespace {

std::atomic<bool> installed{false};

extern "C" void RemoveAndEnd(int signal) {
  using namespace signal_places;
  for (int i = 0; i < Count; ++i) {
    if (used[i].load()) unlink(paths[i]);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void signal_places::InstallHandler() {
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

// The blocked signals are all it takes.
CleanupHeldBack::CleanupHeldBack() = default;
CleanupHeldBack::~CleanupHeldBack() = default;

}  // namespace zad::cli
