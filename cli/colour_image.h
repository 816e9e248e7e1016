// An image as full colours in memory, the form in which zadsplash prepares an image
// (background, scaling) before the library's stages map it onto the system palette.
#pragma once

#include <cstdint>
#include <vector>

namespace zad::cli {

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

// Red, green and blue of a colour the user gives (--background).
struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

}  // namespace zad::cli
