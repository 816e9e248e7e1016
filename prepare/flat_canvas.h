// The flat canvas: the pixels of a bitmap that are ground rather than picture (the
// letterbox of Fit and Fill, and with a background every fully transparent pixel of the
// picture) take exactly one index, the canvas colour's, with no error diffused into or
// out of them. They are mapped as transparent pixels, which neither send nor receive
// error, and then given the canvas index; the bitmap keeps its transparency only if a
// truly transparent pixel is left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/bitmap_frame.h"
#include "prepare/colour_image.h"

namespace zad {

// The canvas colour: a system colour, and its index.
struct CanvasColour {
  Rgb colour;
  uint8_t index = 0;
};

// The system colour nearest to rgb (0xRRGGBB; itself when it is one); when it is not
// one, the warning that names both is added to warnings ("#D70A53 is not a system
// colour: using #CC0066, index 92").
CanvasColour SystemCanvasColour(uint32_t rgb, std::vector<std::string>* warnings);

// Which pixels of a bitmap are canvas.
struct FlatCanvas {
  CanvasColour colour;
  // The picture's place: every pixel outside it is canvas.
  uint32_t left = 0, top = 0, width = 0, height = 0;
  // Inside it too, every pixel whose alpha is 0 (a picture blended onto the background).
  bool clearIsCanvas = false;

  // Whether a pixel of a bitmap of width x height may be canvas at all.
  bool Any(uint32_t bitmapWidth, uint32_t bitmapHeight) const {
    return clearIsCanvas || left != 0 || top != 0 || width != bitmapWidth || height != bitmapHeight;
  }
  bool IsCanvas(uint32_t x, uint32_t y, uint8_t alpha) const {
    return x < left || y < top || x - left >= width || y - top >= height || (clearIsCanvas && alpha == 0);
  }
};

// Every canvas pixel of image (made transparent, with alpha 0, before its colours were
// mapped into frame's 8-bit indices) given the canvas index; without a transparent
// pixel left, frame declares none.
void PaintCanvas(const ColourImage& image, const FlatCanvas& canvas, BitmapFrame& frame);

}  // namespace zad
