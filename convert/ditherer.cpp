/*
 * Obtains and gives back the rows that a dithering pass works in, and reads out one channel's
 * pending errors at the full scale of 1024.
 */
#include "convert/ditherer.h"

#include <new>

namespace zad {

bool Ditherer::Allocate(uint32_t width, bool wide) {
  // Wide rows from an earlier call go too, so CoversWide is false after an Allocate without wide.
  Free();
  const size_t cells = static_cast<size_t>(width) + 2;  // a guard cell at either end
  try {
    current_.assign(cells * CellWords, 0);
    next_.assign(cells * CellWords, 0);
    colours_.assign(width, 0);
    if (wide) {
      wideCurrent_.assign(cells * WideCellWords, 0);
      wideNext_.assign(cells * WideCellWords, 0);
    }
  } catch (const std::bad_alloc&) {
    Free();
    return false;
  }
  row_ = 0;
  leftToRight_ = true;
  active_ = true;
  return true;
}

void Ditherer::Free() {
  // Move-assigned from empty vectors because clear() would keep the capacity.
  current_ = std::vector<int16_t>();
  next_ = std::vector<int16_t>();
  wideCurrent_ = std::vector<int32_t>();
  wideNext_ = std::vector<int32_t>();
  colours_ = std::vector<uint32_t>();
  active_ = false;
}

std::vector<int32_t> Ditherer::Channel(const std::vector<int16_t>& cells, int channel) {
  std::vector<int32_t> values;
  // A stored 7, the share ahead for a difference of 1, reads as 7 × 64 = 448; both guard cells are
  // included.
  for (size_t k = static_cast<size_t>(channel); k < cells.size(); k += CellWords) values.push_back(cells[k] * ErrorUnit);
  return values;
}

}  // namespace zad
