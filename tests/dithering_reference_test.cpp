// DitherRow against a plain transcription of serpentine error diffusion: per row the
// next rows cleared, every opaque pixel's pending error divided by 1024 with truncation
// toward zero, the clamp, the linear nearest-colour search, then each channel's error
// spread cell by cell ((e × weight) / 16) or, when it is 0, the four cells cleared; the
// rows exchanged at the end. After every row the mapper's indices and both error
// rows must equal the transcription's, for random frames with transparent pixels,
// exact palette colours, saturated pixels and widths from 1 up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "convert/palette_matching.h"
#include "convert/system_palette.h"
#include "convert/colour_mapper.h"

namespace {

using namespace zad;
using Bytes = std::vector<uint8_t>;
using Cells = std::vector<int32_t>;

struct Pixel {
  int32_t red, green, blue;
  uint8_t alpha;
};

class ReferenceDither {
 public:
  ReferenceDither(uint32_t width, bool useAlpha, Pixel key)
      : width_(width), useAlpha_(useAlpha), key_(key), current_(3, Cells(width + 2)), next_(3, Cells(width + 2)) {}

  Bytes Row(const std::vector<Pixel>& pixels) {
    Bytes out(width_, 0xEE);
    lastOpaque_ = -1;
    for (Cells& cells : next_) std::fill(cells.begin(), cells.end(), 0);
    for (uint32_t step = 0; step < width_; ++step) {
      const uint32_t x = leftToRight_ ? step : width_ - 1 - step;
      const Pixel& p = pixels[x];
      const bool transparent = useAlpha_ ? p.alpha < 128
                                         : p.red == key_.red && p.green == key_.green && p.blue == key_.blue;
      if (transparent) {
        out[x] = 255;
        continue;
      }
      int32_t value[3] = {p.red, p.green, p.blue};
      for (int c = 0; c < 3; ++c) value[c] = std::clamp(value[c] + current_[c][x + 1] / 1024, 0, 255);
      const uint8_t index = NearestPaletteIndex(SystemPalette, SystemPaletteCount, value[0], value[1], value[2]);
      out[x] = index;
      lastOpaque_ = index;
      const uint32_t ahead = leftToRight_ ? x + 2 : x;
      const uint32_t behind = leftToRight_ ? x : x + 2;
      for (int c = 0; c < 3; ++c) {
        const int32_t e = (value[c] - SystemPalette[3 * index + c]) * 1024;
        if (e > 400 || e < -400) {
          current_[c][ahead] += e * 7 / 16;
          next_[c][behind] += e * 3 / 16;
          next_[c][x + 1] += e * 5 / 16;
          next_[c][ahead] += e * 1 / 16;
        } else {
          current_[c][ahead] = next_[c][behind] = next_[c][x + 1] = next_[c][ahead] = 0;
        }
      }
    }
    std::swap(current_, next_);
    leftToRight_ = !leftToRight_;
    return out;
  }
  const Cells& Current(int c) const { return current_[c]; }
  const Cells& Next(int c) const { return next_[c]; }
  // The index of the last opaque pixel of the last row in scan order, or -1.
  int LastOpaque() const { return lastOpaque_; }

 private:
  uint32_t width_;
  bool useAlpha_;
  Pixel key_;
  bool leftToRight_ = true;
  std::vector<Cells> current_, next_;
  int lastOpaque_ = -1;
};

// Random pixels, with some that the palette holds exactly, some at the ends of the
// range and some transparent (the key colour, or alpha below 128).
std::vector<Pixel> RandomRow(std::mt19937& random, uint32_t width, const Pixel& key) {
  std::vector<Pixel> row(width);
  for (Pixel& p : row) {
    const uint32_t kind = random() % 10;
    const uint8_t alpha = static_cast<uint8_t>(random() % 4 == 0 ? random() % 256 : 255);
    if (kind == 0) {
      p = key;
      p.alpha = alpha;
    } else if (kind == 1) {
      const uint32_t entry = random() % SystemPaletteCount;
      p = {SystemPalette[3 * entry], SystemPalette[3 * entry + 1], SystemPalette[3 * entry + 2], alpha};
    } else if (kind == 2) {
      p = {random() % 2 ? 255 : 0, random() % 2 ? 254 : 1, random() % 2 ? 255 : 0, alpha};
    } else {
      p = {static_cast<int32_t>(random() % 256), static_cast<int32_t>(random() % 256),
           static_cast<int32_t>(random() % 256), alpha};
    }
  }
  return row;
}

// Source rows at 24 bits (red first) or 24 bits with alpha (blue, green, red, alpha).
Bytes SourceRow(const std::vector<Pixel>& pixels, bool alpha) {
  Bytes row;
  for (const Pixel& p : pixels) {
    const uint8_t r = static_cast<uint8_t>(p.red), g = static_cast<uint8_t>(p.green), b = static_cast<uint8_t>(p.blue);
    if (alpha) {
      row.insert(row.end(), {b, g, r, p.alpha});
    } else {
      row.insert(row.end(), {r, g, b});
    }
  }
  return row;
}

TEST(DitheringReference, EveryRowAndBothErrorRowsMatchTheTranscription) {
  const Pixel key = {10, 20, 30, 0};
  std::mt19937 random(4242);
  const uint32_t widths[] = {1, 2, 3, 4, 5, 7, 8, 9, 16, 33, 300};
  for (bool alpha : {false, true}) {
    for (uint32_t width : widths) {
      SCOPED_TRACE(testing::Message() << (alpha ? "alpha" : "colour key") << ", width " << width);
      ColourMapper mapper;
      mapper.SetPalette(SystemPalette, SystemPaletteCount);
      mapper.SetSourceAlpha(alpha);
      mapper.SetSourceDepth(24);
      if (!alpha) mapper.SetTransparentColour(key.red, key.green, key.blue, 0);
      ReferenceDither reference(width, alpha, key);
      ASSERT_TRUE(mapper.AllocDitherRows(width));
      for (int y = 0; y < 6; ++y) {
        const std::vector<Pixel> pixels = RandomRow(random, width, key);
        const Bytes source = SourceRow(pixels, alpha);
        Bytes target(width, 0xEE);
        const ColourRecord before = mapper.LastWritten();
        mapper.DitherRow(width, source.data(), target.data());
        ASSERT_EQ(target, reference.Row(pixels)) << "row " << y;
        for (int c = 0; c < 3; ++c) {
          ASSERT_EQ(mapper.CurrentErrors(c), reference.Current(c)) << "row " << y << ", channel " << c;
          ASSERT_EQ(mapper.NextErrors(c), reference.Next(c)) << "row " << y << ", channel " << c;
        }
        // The colour written last in scan order, which writers of other depths read
        // back; a row of transparent pixels only leaves it as it was.
        const ColourRecord& written = mapper.LastWritten();
        const int last = reference.LastOpaque();
        const int32_t expected[3] = {last < 0 ? before.red : SystemPalette[3 * last],
                                     last < 0 ? before.green : SystemPalette[3 * last + 1],
                                     last < 0 ? before.blue : SystemPalette[3 * last + 2]};
        ASSERT_EQ(written.red, expected[0]) << "row " << y;
        ASSERT_EQ(written.green, expected[1]) << "row " << y;
        ASSERT_EQ(written.blue, expected[2]) << "row " << y;
      }
      mapper.FreeDitherRows();
    }
  }
}

// Without any key every pixel is opaque: the same, over rows without a transparent one.
TEST(DitheringReference, OpaqueFramesMatchTheTranscription) {
  std::mt19937 random(7);
  for (uint32_t width : {1u, 6u, 257u}) {
    SCOPED_TRACE(width);
    ColourMapper mapper;
    mapper.SetPalette(SystemPalette, SystemPaletteCount);
    mapper.SetSourceDepth(24);
    const Pixel noKey = {-1, -1, -1, 255};  // never equal to a pixel
    ReferenceDither reference(width, false, noKey);
    ASSERT_TRUE(mapper.AllocDitherRows(width));
    for (int y = 0; y < 8; ++y) {
      std::vector<Pixel> pixels = RandomRow(random, width, {200, 100, 50, 255});
      const Bytes source = SourceRow(pixels, false);
      Bytes target(width, 0xEE);
      mapper.DitherRow(width, source.data(), target.data());
      ASSERT_EQ(target, reference.Row(pixels)) << "row " << y;
      for (int c = 0; c < 3; ++c) ASSERT_EQ(mapper.NextErrors(c), reference.Next(c)) << "row " << y;
    }
  }
}

}  // namespace
