#include "exports/thread_reason.h"

#include <cstring>

#include "exports/image_dll.h"

namespace zad {
namespace {

// Zero-initialised per thread: an empty reason until the thread's first call.
thread_local char threadReason[LastErrorUnits];

}  // namespace

void KeepThreadReason(const char* reason) {
  const void* end = std::memchr(reason, 0, LastErrorUnits - 1);
  const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - reason) : LastErrorUnits - 1;
  std::memcpy(threadReason, reason, length);
  threadReason[length] = 0;
}

const char* ThreadReason() { return threadReason; }

}  // namespace zad
