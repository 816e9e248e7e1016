/*
 * Copies reason and warning texts into two separate buffers of the calling thread; the readers
 * return pointers into them, so the next keep overwrites what they point at.
 */
#include "exports/thread_reason.h"

#include <cstring>

#include "exports/image_dll.h"

namespace zad {
namespace {

// Zero-initialised per thread: an empty reason (and warning) until the thread's first call.
thread_local char threadReason[LastErrorUnits];
thread_local char threadWarning[LastErrorUnits];

void KeepText(const char* text, char (&kept)[LastErrorUnits]) {
  // The search stops one short of the buffer's size, so a longer text is cut there and the
  // terminating zero still fits.
  const void* end = std::memchr(text, 0, LastErrorUnits - 1);
  const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : LastErrorUnits - 1;
  std::memcpy(kept, text, length);
  kept[length] = 0;
}

}  // namespace

void KeepThreadReason(const char* reason) { KeepText(reason, threadReason); }

const char* ThreadReason() { return threadReason; }

void KeepThreadWarning(const char* warning) { KeepText(warning, threadWarning); }

const char* ThreadWarning() { return threadWarning; }

}  // namespace zad
