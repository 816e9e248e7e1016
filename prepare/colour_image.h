// An image as full colours in memory, the form in which the preparation works on an
// image (orientation, scaling, a background) before its colours are mapped onto the
// system palette.
#pragma once

#include <cstdint>
#include <vector>

namespace zad {

// Bytes of one pixel: red, green, blue, alpha.
constexpr uint32_t ColourImageChannels = 4;

struct ColourImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // red, green, blue, alpha for each pixel, rows from the top
  // Whether the image has transparency at all (alpha, a key colour or a key index);
  // without it every alpha is 255 and the bitmap declares no transparent pixels.
  bool transparency = false;
  bool grey = false;  // a grey image: the bitmap keeps the grey flag
};

// Red, green and blue of a colour: a background, a canvas.
struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// width x height pixels of zeros in image (its flags untouched), the size checked in 64
// bits first; false, with image unchanged, when they cannot be had.
bool AllocateColourImage(ColourImage& image, uint32_t width, uint32_t height);

}  // namespace zad
