// The JPEG decoder's conversion to RGB works from tables of its chroma terms; every
// combination of Y, Cb and Cr must give what the formulas give computed directly.
#include <gtest/gtest.h>

#include <cstdint>

#include "decoders/jpeg_converter.h"

namespace {

uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

TEST(JpegColourTable, EverySampleTripleGivesTheFormulasColour) {
  for (int y = 0; y < 256; ++y) {
    for (int cb = 0; cb < 256; ++cb) {
      for (int cr = 0; cr < 256; ++cr) {
        const int d = cr - 128, e = cb - 128;
        const uint8_t expected[3] = {Clamp(y + d + 4 * d / 10), Clamp(y - 344 * e / 1000 - 714 * d / 1000 - 1),
                                     Clamp(y + e + 77 * e / 100)};
        uint8_t rgb[3];
        zad::YCbCrToRgb(y, cb, cr, rgb);
        if (rgb[0] != expected[0] || rgb[1] != expected[1] || rgb[2] != expected[2]) {
          FAIL() << "Y " << y << ", Cb " << cb << ", Cr " << cr;
        }
      }
    }
  }
}

}  // namespace
