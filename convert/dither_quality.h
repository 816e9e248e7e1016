// BlurredError: how far a mapped frame looks from its source for a viewer at a distance,
// the measure by which the automatic choice of dithering (convert/dither_search.h) judges
// its candidates. Both pictures are turned into linear light (the sRGB curve), blurred by
// the 5-tap binomial kernel 1 4 6 4 1 / 16 along each axis (a Gaussian of one pixel's
// standard deviation: at the distance a screen is read from, neighbouring pixels mix, so
// that a fine dither pattern shows as the colour it averages to and banding or a wrong
// flat colour still shows), turned back into sRGB values and compared channel by
// channel: the sum of the squared differences. Rows at the edges repeat the edge.
// Everything is integer arithmetic with fixed tables, so that every processor and build
// judges alike.
#pragma once

#include <cstdint>

namespace zad {

class ColourMapper;

struct BlurredError {
  // The sum over every pixel's red, green and blue of the squared difference of the
  // blurred sRGB values, each value in units of 1/256 of a level.
  uint64_t squared = 0;
  uint64_t samples = 0;  // three a pixel
  // As a peak signal-to-noise ratio in decibels (the higher, the nearer); infinite for
  // pictures that look the same.
  double Psnr() const;
};

// The error of mapped rows (8-bit indices into the mapper's target palette, mappedRowBytes
// apart) against the source rows they were mapped from (read through the mapper's
// readers at its source depth, sourceRowBytes apart), width x height pixels. A mapped
// value that names no palette entry (the transparent marker) counts as black in both.
// False without the memory of ten rows.
bool MeasureBlurredError(const ColourMapper& mapper, const uint8_t* sourceRows, uint32_t sourceRowBytes,
                         const uint8_t* mappedRows, uint32_t mappedRowBytes, uint32_t width, uint32_t height,
                         BlurredError& error);

}  // namespace zad
