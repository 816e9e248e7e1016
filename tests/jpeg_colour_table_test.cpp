// The JPEG decoder's conversion to RGB works from tables of its chroma terms, and its
// row conversion takes groups of pixels at once; every combination of Y, Cb and Cr
// must give what the formulas give computed directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "decoders/jpeg_converter.h"
#include "support/simd_levels.h"

namespace {

uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

struct Rgb {
  uint8_t red, green, blue;
};

Rgb Formulas(int y, int cb, int cr) {
  const int d = cr - 128, e = cb - 128;
  return {Clamp(y + d + 4 * d / 10), Clamp(y - 344 * e / 1000 - 714 * d / 1000 - 1), Clamp(y + e + 77 * e / 100)};
}

TEST(JpegColourTable, EverySampleTripleGivesTheFormulasColour) {
  for (int y = 0; y < 256; ++y) {
    for (int cb = 0; cb < 256; ++cb) {
      for (int cr = 0; cr < 256; ++cr) {
        const Rgb expected = Formulas(y, cb, cr);
        uint8_t rgb[3];
        zad::YCbCrToRgb(y, cb, cr, rgb);
        if (rgb[0] != expected.red || rgb[1] != expected.green || rgb[2] != expected.blue) {
          FAIL() << "Y " << y << ", Cb " << cb << ", Cr " << cr;
        }
      }
    }
  }
}

void CheckRowConversion(zad::RowToRgbMethod rowToRgb);

// Every Cb, Cr pair for one Y lies in one buffer, converted as rows of an odd width, so
// that each row ends with pixels left over after the groups; by the row method of every
// SIMD level that runs here.
TEST(JpegColourTable, RowConversionGivesTheFormulasColourForEveryTriple) {
  for (const zad::SimdLevel level : zadtest::RunnableSimdLevels()) {
    SCOPED_TRACE(zadtest::SimdLevelName(level));
    CheckRowConversion(zad::YCbCrRowToRgbFor(level));
  }
}

void CheckRowConversion(zad::RowToRgbMethod rowToRgb) {
  constexpr uint32_t Pairs = 256 * 256;
  constexpr uint32_t RowWidth = 1021;
  std::vector<uint8_t> samples(3 * Pairs);
  for (int y = 0; y < 256; ++y) {
    for (uint32_t i = 0; i < Pairs; ++i) {
      samples[3 * i] = static_cast<uint8_t>(y);
      samples[3 * i + 1] = static_cast<uint8_t>(i >> 8);
      samples[3 * i + 2] = static_cast<uint8_t>(i & 0xFF);
    }
    for (uint32_t x = 0; x < Pairs; x += RowWidth) {
      rowToRgb(samples.data() + 3 * x, std::min(RowWidth, Pairs - x));
    }
    for (uint32_t i = 0; i < Pairs; ++i) {
      const Rgb expected = Formulas(y, static_cast<int>(i >> 8), static_cast<int>(i & 0xFF));
      const uint8_t* rgb = samples.data() + 3 * i;
      if (rgb[0] != expected.red || rgb[1] != expected.green || rgb[2] != expected.blue) {
        ADD_FAILURE() << "Y " << y << ", Cb " << (i >> 8) << ", Cr " << (i & 0xFF) << " at pixel " << i % RowWidth;
        return;
      }
    }
  }
}

}  // namespace
