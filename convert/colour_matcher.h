// ColourMatcher: what colours are matched against: the target palette (not copied), its
// nearest-colour grid (shared with every converter that matches against the same
// entries, SharedNearestColourGrid), the linear search that answers colours outside the
// grid's cube, and the transparency key.
#pragma once

#include <cstdint>
#include <memory>

#include "convert/colour_record.h"
#include "convert/nearest_colour_grid.h"

namespace zad {

class ColourMatcher {
 public:
  // count entries of red, green, blue bytes. The grid is taken at the first match after
  // this (TakeGrid), so that a table is read only when colours are matched against it.
  void SetPalette(const uint8_t* palette, int32_t count);
  const uint8_t* Palette() const { return palette_; }
  int32_t Count() const { return count_; }
  // A palette without entries is treated like no palette: nothing is read from it.
  bool HasEntries() const { return palette_ != nullptr && count_ > 0; }
  // Red, green, blue of an entry.
  const uint8_t* Entry(uint8_t index) const { return palette_ + 3 * index; }

  // The grid of the palette, or null until it is taken (and for a palette without entries).
  const NearestColourGrid* Grid() const { return grid_.get(); }
  // Whether a grid is still to be taken for the palette.
  bool GridPending() const { return gridPending_; }
  void TakeGrid();
  // The nearest of the first MaxPaletteEntries entries by the linear search (an index
  // is one byte, so only those can be named).
  uint8_t NearestByScan(const ColourRecord& colour) const;

  // The key colour (or, for an index key, the index in red) of the transparency modes.
  const ColourRecord& Key() const { return key_; }
  void SetKeyColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
  void SetKeyIndex(uint8_t index) { key_.red = index; }

 private:
  const uint8_t* palette_ = nullptr;
  int32_t count_ = 256;
  std::shared_ptr<const NearestColourGrid> grid_;
  bool gridPending_ = false;
  ColourRecord key_;
};

}  // namespace zad
