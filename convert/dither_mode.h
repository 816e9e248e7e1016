// How a bitmap's colours are mapped onto the target palette: the choice a host or the
// command line makes, and its strength. The mapper's row methods carry it out.
#pragma once

#include <cstdint>

namespace zad {

enum class DitherMode : int32_t {
  Default = 0,  // the library's rule for the image type: diffused for BMP, PNG, GIF and WebP,
                // the nearest colour for JPEG
  Fs = 1,       // serpentine Floyd-Steinberg error diffusion
  None = 2,     // the nearest colour of each pixel
  Ordered = 3,  // an ordered (Bayer) dither at the palette's colour cube levels
  Auto = 4,     // the best-looking choice that fits the flash budget
};

// Strength of the dithering, a percentage: 0 is the nearest colour, 100 the full effect
// (for Fs the diffusion that the library has always done).
constexpr int32_t FullDitherStrength = 100;

struct DitherChoice {
  DitherMode mode = DitherMode::Default;
  int32_t strength = FullDitherStrength;
};

inline bool IsDitherMode(int32_t mode) {
  return mode >= static_cast<int32_t>(DitherMode::Default) && mode <= static_cast<int32_t>(DitherMode::Auto);
}

}  // namespace zad
