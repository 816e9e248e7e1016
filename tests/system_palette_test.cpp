/*
 * Checks the system palette entry by entry: sixteen fixed colours, then a six-level colour cube at
 * 16 to 231, then sixteen greys at 232 to 247. Together the two tests cover all 248 entries.
 */
#include "convert/system_palette.h"

#include <gtest/gtest.h>

namespace zad {
namespace {

struct Rgb {
  int r, g, b;
};

Rgb Entry(int i) {
  return {SystemPalette[3 * i], SystemPalette[3 * i + 1], SystemPalette[3 * i + 2]};
}

TEST(SystemPalette, FixedColours) {
  const Rgb fixed[16] = {{0x00, 0x00, 0x00}, {0xBF, 0x00, 0x00}, {0x00, 0xBF, 0x00},
                         {0xBF, 0xBF, 0x00}, {0x00, 0x00, 0xBF}, {0xBF, 0x00, 0xBF},
                         {0x00, 0xBF, 0xBF}, {0xC0, 0xC0, 0xC0}, {0x80, 0x80, 0x80},
                         {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
                         {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF},
                         {0xFF, 0xFF, 0xFF}};
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Entry(i).r, fixed[i].r);
    EXPECT_EQ(Entry(i).g, fixed[i].g);
    EXPECT_EQ(Entry(i).b, fixed[i].b);
  }
}

TEST(SystemPalette, CubeRedFastestThenGreys) {
  const int level[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
  for (int b = 0; b < 6; ++b)
    for (int g = 0; g < 6; ++g)
      for (int r = 0; r < 6; ++r) {
        // Red steps by 1, green by 6 and blue by 36: r = 5, g = 0, b = 1 is entry 57, which must
        // be FF 00 33.
        const Rgb e = Entry(16 + r + 6 * g + 36 * b);
        ASSERT_EQ(e.r, level[r]);
        ASSERT_EQ(e.g, level[g]);
        ASSERT_EQ(e.b, level[b]);
      }
  for (int k = 0; k < 16; ++k) {
    const Rgb e = Entry(232 + k);
    EXPECT_EQ(e.r, 0x11 * k);
    EXPECT_EQ(e.g, 0x11 * k);
    EXPECT_EQ(e.b, 0x11 * k);
  }
  // 744 bytes, so no entry follows the last grey, 247.
  EXPECT_EQ(sizeof(SystemPalette), 248u * 3u);
}

}  // namespace
}  // namespace zad
