/*
 * Holds the palette by pointer and fetches its shared grid late: SetPalette only marks it pending,
 * and TakeGrid gets it.
 */
#include "convert/colour_matcher.h"

#include <algorithm>

#include "convert/palette_matching.h"
#include "convert/shared_grid.h"

namespace zad {

void ColourMatcher::SetPalette(const uint8_t* palette, int32_t count) {
  palette_ = palette;
  count_ = count;
  // The old grid answers for the former palette.
  grid_ = nullptr;
  gridPending_ = HasEntries();
}

void ColourMatcher::TakeGrid() {
  // Cleared whatever comes back, so even a null grid is not requested again until the next
  // SetPalette.
  gridPending_ = false;
  grid_ = SharedNearestColourGrid(palette_, count_);
}

uint8_t ColourMatcher::NearestByScan(const ColourRecord& colour) const {
  return NearestPaletteIndex(palette_, std::min(count_, MaxPaletteEntries), colour.red, colour.green, colour.blue);
}

void ColourMatcher::SetKeyColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  key_.red = red;
  key_.green = green;
  key_.blue = blue;
  key_.alpha = alpha;
}

}  // namespace zad
