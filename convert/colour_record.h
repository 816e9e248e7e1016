// ColourRecord: the unit in which pixel readers, writers and colour operations exchange
// colours.
#pragma once

#include <cstdint>

namespace zad {

struct ColourRecord {
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  uint8_t alpha = 0;
};

}  // namespace zad
