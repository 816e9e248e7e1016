/*
 * Allocate either readies every row buffer or leaves none, Free returns their memory, and Channel
 * picks one colour's errors out of the interleaved cells.
 */
#include "convert/ditherer.h"

#include <new>

namespace zad {

bool Ditherer::Allocate(uint32_t width) {
  Free();
  const size_t words = (static_cast<size_t>(width) + 2) * CellWords;  // a guard cell at either end
  try {
    current_.assign(words, 0);
    next_.assign(words, 0);
    colours_.assign(width, 0);
  } catch (const std::bad_alloc&) {
    Free();
    return false;
  }
  leftToRight_ = true;
  active_ = true;
  return true;
}

void Ditherer::Free() {
  // Fresh vectors are assigned because clear() would keep the capacity.
  current_ = std::vector<int16_t>();
  next_ = std::vector<int16_t>();
  colours_ = std::vector<uint32_t>();
  active_ = false;
}

std::vector<int32_t> Ditherer::Channel(const std::vector<int16_t>& cells, int channel) {
  std::vector<int32_t> values;
  // Channel 1 reads words 1, 1 + CellWords, 1 + 2 × CellWords and so on, guards included.
  for (size_t k = static_cast<size_t>(channel); k < cells.size(); k += CellWords) values.push_back(cells[k] * ErrorUnit);
  return values;
}

}  // namespace zad
