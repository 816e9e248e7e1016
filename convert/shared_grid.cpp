#include "convert/shared_grid.h"

#include <cstring>

#include "convert/built_in_grid.h"
#include "platform/thread_layer.h"

namespace zad {
namespace {

// The grid last built. One is enough: a process converts onto one palette (the library
// always onto the system palette); another palette replaces it.
struct KeptGrid {
#if ZADSPLASH_THREAD_LAYER
  threads::Mutex mutex;
#endif
  std::shared_ptr<const NearestColourGrid> grid;
};

// Constant-initialised (no guard, nothing allocated at load); released at unload.
KeptGrid kept;

}  // namespace

std::shared_ptr<const NearestColourGrid> SharedNearestColourGrid(const uint8_t* palette, int32_t count) {
  if (palette == nullptr || count <= 0) return nullptr;
#if ZADSPLASH_THREAD_LAYER
  threads::Lock lock(kept.mutex);
#endif
  if (kept.grid != nullptr && kept.grid->Indexes(palette, count)) return kept.grid;
  auto grid = std::make_shared<NearestColourGrid>();
  // The system palette's grid comes with the library where the build made it.
  const BuiltInGridWords* builtIn = BuiltInSystemGrid();
  const bool adopted = builtIn != nullptr && count == builtIn->paletteCount &&
                       std::memcmp(palette, builtIn->palette, 3 * static_cast<size_t>(count)) == 0 &&
                       grid->Adopt(palette, count, builtIn->cells, builtIn->cellWords, builtIn->stored,
                                   builtIn->storedWords);
  if (!adopted) grid->Build(palette, count);
  kept.grid = grid;
  return grid;
}

}  // namespace zad
