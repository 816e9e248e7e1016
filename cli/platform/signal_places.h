// The places of the paths that a signal's handler removes, shared by RemoveOnSignal
// (cli/signal_cleanup.cpp) and the platforms' handlers: each place holds a path while
// its flag is set and is written only while it is unset, so that a handler, which may
// run at any moment, reads no memory that the program is changing.
#pragma once

#include <atomic>
#include <cstddef>

namespace zad::cli::signal_places {

constexpr int Count = 8;
constexpr size_t PathRoom = 4096;

extern char paths[Count][PathRoom];
extern std::atomic<bool> used[Count];

// Installs the platform's handler, the first time (cli/platform/signal_cleanup_*.cpp).
void InstallHandler();

}  // namespace zad::cli::signal_places
