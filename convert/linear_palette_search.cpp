// The linear nearest-colour search, the answer every faster matcher must give; apart
// from the converter so that the build's grid generator can link it alone.
#include "convert/palette_matching.h"

namespace zad {

uint8_t NearestPaletteIndex(const uint8_t* palette, int32_t count, int32_t red, int32_t green,
                            int32_t blue) {
  int32_t bestIndex = 0;
  int32_t bestDistance = 2000000000;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* entry = palette + 3 * i;
    const int32_t dr = red - entry[0];
    const int32_t dg = green - entry[1];
    const int32_t db = blue - entry[2];
    const int32_t distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {  // strictly: equal entries keep the earlier one
      bestIndex = i;
      bestDistance = distance;
      if (distance == 0) break;
    }
  }
  return static_cast<uint8_t>(bestIndex);
}

}  // namespace zad
