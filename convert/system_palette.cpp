#include "convert/system_palette.h"

namespace zad {

// Entries 0-15 are the sixteen fixed colours, 16-231 a 6x6x6 cube with red varying
// fastest, 232-247 sixteen greys in steps of 0x11. Several colours occur more than once
// (black, white, the primaries and four greys); matching keeps the lowest index.
#define ZAD_CUBE_ROW(g, b)                                                             \
  0x00, g, b, 0x33, g, b, 0x66, g, b, 0x99, g, b, 0xCC, g, b, 0xFF, g, b
#define ZAD_CUBE_PLANE(b)                                                              \
  ZAD_CUBE_ROW(0x00, b), ZAD_CUBE_ROW(0x33, b), ZAD_CUBE_ROW(0x66, b),                 \
      ZAD_CUBE_ROW(0x99, b), ZAD_CUBE_ROW(0xCC, b), ZAD_CUBE_ROW(0xFF, b)
#define ZAD_GREY(v) v, v, v

const uint8_t SystemPalette[SystemPaletteCount * 3] = {
    // Fixed colours.
    0x00, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x00, 0xBF, 0x00, 0xBF, 0xBF, 0x00,
    0x00, 0x00, 0xBF, 0xBF, 0x00, 0xBF, 0x00, 0xBF, 0xBF, 0xC0, 0xC0, 0xC0,
    0x80, 0x80, 0x80, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00,
    0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    // Colour cube.
    ZAD_CUBE_PLANE(0x00), ZAD_CUBE_PLANE(0x33), ZAD_CUBE_PLANE(0x66),
    ZAD_CUBE_PLANE(0x99), ZAD_CUBE_PLANE(0xCC), ZAD_CUBE_PLANE(0xFF),
    // Greys.
    ZAD_GREY(0x00), ZAD_GREY(0x11), ZAD_GREY(0x22), ZAD_GREY(0x33),
    ZAD_GREY(0x44), ZAD_GREY(0x55), ZAD_GREY(0x66), ZAD_GREY(0x77),
    ZAD_GREY(0x88), ZAD_GREY(0x99), ZAD_GREY(0xAA), ZAD_GREY(0xBB),
    ZAD_GREY(0xCC), ZAD_GREY(0xDD), ZAD_GREY(0xEE), ZAD_GREY(0xFF),
};

#undef ZAD_GREY
#undef ZAD_CUBE_PLANE
#undef ZAD_CUBE_ROW

}  // namespace zad
