// OrderedDither: an 8 x 8 Bayer ordered dither whose thresholds are the system palette's
// levels: each channel goes to one of the two colour cube levels around it (0, 51, ...,
// 255), the upper one where the channel's place between them passes the pixel's
// threshold, so that a colour of the cube is never moved (flat areas of it stay one
// index) and a ramp between two levels becomes the regular Bayer texture of their
// mixture. A grey pixel (red = green = blue) goes to the greys around it instead, 17
// levels apart (0x00, 0x11, ..., 0xFF, which hold the cube's greys too). The strength
// scales the thresholds' spread around the middle: at 100 it covers the whole step, at
// 1 nearly nothing (each channel rounded to its nearest level). The colour made is
// matched as any other (the nearest entry, which for the system palette is that colour
// itself). The thresholds depend on the pixel's column and row alone, so rows may be
// done in either direction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zad {

class OrderedDither {
 public:
  static constexpr uint32_t Size = 8;  // the Bayer matrix, Size x Size
  static constexpr int32_t CubeStep = 51;
  static constexpr int32_t GreyStep = 17;

  // The thresholds of a strength from 1 to 100; false (and none held) without the
  // memory, 32 KiB.
  bool SetStrength(int32_t strength);
  void Clear() { levels_ = std::vector<uint8_t>(); }

  // The levels that the thresholds of pixel (x, y) give each channel value (256 bytes):
  // a cube level for a colour, a grey for a grey.
  const uint8_t* CubeLevels(uint32_t x, uint32_t y) const { return levels_.data() + Offset(x, y); }
  const uint8_t* GreyLevels(uint32_t x, uint32_t y) const { return levels_.data() + Offset(x, y) + 256; }
  // The rank (0 to 63) of pixel (x, y) in the Bayer matrix.
  static uint32_t Rank(uint32_t x, uint32_t y);

 private:
  // Each rank's cube levels, then its grey levels.
  static size_t Offset(uint32_t x, uint32_t y) { return size_t{Rank(x, y)} * 512; }
  std::vector<uint8_t> levels_;
};

}  // namespace zad
