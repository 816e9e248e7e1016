/*
 * Keeps the paths to remove in a fixed table, each place with an atomic flag that says whether its
 * path counts.
 */
#include "cli/signal_cleanup.h"

#include <cstring>

#include "cli/platform/signal_places.h"

namespace zad::cli {

namespace signal_places {

char paths[Count][PathRoom];
std::atomic<bool> used[Count];

}  // namespace signal_places

bool RemoveOnSignal(const std::string& path) {
  using namespace signal_places;
  // A path of exactly PathRoom characters is refused, since its closing null needs a place too.
  if (path.size() >= PathRoom) return false;
  InstallHandler();
  for (int i = 0; i < Count; ++i) {
    if (used[i].load()) continue;
    std::memcpy(paths[i], path.c_str(), path.size() + 1);
    // Set after the copy, so whoever sees the flag finds the whole path.
    used[i].store(true);
    return true;
  }
  return false;
}

void ForgetOnSignal(const std::string& path) {
  using namespace signal_places;
  for (int i = 0; i < Count; ++i) {
    // Frees every place that holds this path, so one call undoes repeated registrations.
    if (used[i].load() && path == paths[i]) used[i].store(false);
  }
}

}  // namespace zad::cli
