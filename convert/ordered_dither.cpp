#include "convert/ordered_dither.h"

#include <new>

namespace zad {
namespace {

// The 8 x 8 Bayer matrix: each rank's pixel lies as far from those of the ranks before
// it as the matrix allows, so that any share of the pixels is spread evenly.
constexpr uint8_t Bayer[OrderedDither::Size][OrderedDither::Size] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};
constexpr int32_t Ranks = OrderedDither::Size * OrderedDither::Size;

// The level that value goes to at a rank: the one below it, or the one above where its
// place between them, f / step, passes the rank's threshold. The thresholds of the full
// strength are (rank + 1/2) / 64, spread evenly over (0, 1); a strength scales their
// distance from 1/2. In integers: f / step > 1/2 + ((2 rank + 1) / 128 - 1/2) × strength
// / 100, times 12800 step. A value on a level (f = 0) never passes, since every
// threshold stays above 0.
uint8_t LevelAt(int32_t value, int32_t step, int32_t rank, int32_t strength) {
  const int32_t below = value / step * step;
  const int32_t f = value - below;
  const int32_t threshold = step * (6400 + (2 * rank + 1 - Ranks) * strength);
  return static_cast<uint8_t>(12800 * f > threshold ? below + step : below);
}

}  // namespace

uint32_t OrderedDither::Rank(uint32_t x, uint32_t y) { return Bayer[y % Size][x % Size]; }

bool OrderedDither::SetStrength(int32_t strength) {
  try {
    levels_.resize(size_t{Ranks} * 512);
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  for (int32_t rank = 0; rank < Ranks; ++rank) {
    uint8_t* cube = levels_.data() + size_t(rank) * 512;
    for (int32_t value = 0; value < 256; ++value) {
      cube[value] = LevelAt(value, CubeStep, rank, strength);
      cube[256 + value] = LevelAt(value, GreyStep, rank, strength);
    }
  }
  return true;
}

}  // namespace zad
