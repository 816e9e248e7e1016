// A JPEG decoded at a reduced scale: the JPEG library's 1/2, 1/4 and 1/8, chosen from
// the header's size by whoever scales the image down anyway (the preparation), so that
// a large photograph is never decoded whole for a small bitmap. The pixel bound holds
// for what is decoded: the decoder's frame, ceil(width / d) x ceil(height / d).
#pragma once

#include <cstdint>
#include <functional>

#include "convert/bitmap_frame.h"

namespace zad {

// The denominator d (1, 2, 4 or 8) of the decode of an image of the header's width and
// height; any other answer decodes at full size.
using JpegScaleChooser = std::function<uint32_t(uint32_t width, uint32_t height)>;

// The denominator that chooser (may be empty: full size) gives for the size.
inline uint32_t JpegScaleDenominator(const JpegScaleChooser& chooser, uint32_t width, uint32_t height) {
  const uint32_t d = chooser ? chooser(width, height) : 1;
  return d == 2 || d == 4 || d == 8 ? d : 1;
}

// One side decoded at 1/d, as the JPEG library rounds it: up.
inline uint32_t JpegScaledSide(uint32_t side, uint32_t d) { return static_cast<uint32_t>((uint64_t{side} + d - 1) / d); }

}  // namespace zad
