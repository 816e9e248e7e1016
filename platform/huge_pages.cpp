#include "platform/huge_pages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zad {

void AdviseHugePages(void* block, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (block == nullptr || size < HugePageAdviceBytes) return;
  static const long pageSize = sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) return;
  const uintptr_t mask = static_cast<uintptr_t>(pageSize) - 1;
  // The advice applies to whole pages; those that the block shares with its
  // neighbours stay as they are.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + mask) & ~mask;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~mask;
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}

}  // namespace zad
