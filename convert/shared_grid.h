// The nearest-colour grid of a palette built once and shared by every converter that
// matches against the same entries: the system palette never changes, so conversion
// after conversion (and a conversion's two threads) use the one grid built by the first.
#pragma once

#include <cstdint>
#include <memory>

#include "convert/nearest_colour_grid.h"

namespace zad {

// The grid of the first count entries of palette as they are now: the grid kept from an
// earlier call when it indexes exactly these entries, else a new one, which is kept in
// its place. Null for a null palette or a count of 0 or less. Safe to call from any
// thread; a grid handed out never changes.
std::shared_ptr<const NearestColourGrid> SharedNearestColourGrid(const uint8_t* palette, int32_t count);

}  // namespace zad
