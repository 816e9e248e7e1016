// What zadsplash does to an image's colours before they are mapped onto the palette:
// blending onto a background colour, scaling to a size or into a screen, and the
// parsing of the sizes and colours the user gives for it.
#pragma once

#include <cstdint>
#include <string>

#include "cli/colour_image.h"

namespace zad::cli {

struct ImageSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// "WxH" (or "WXH"), each from 1 to 65535, with at most 2^30 pixels (4 bytes each
// in memory).
bool ParseImageSize(const std::string& text, ImageSize& size);
// "#RRGGBB" (the '#' may be left out), hexadecimal in either letter case.
bool ParseColour(const std::string& text, Rgb& colour);

// Every pixel blended by its alpha onto background: the image becomes opaque.
void BlendOnto(ColourImage& image, Rgb background);

// The image scaled to exactly size: stb_image_resize with a box filter (an area average)
// along an axis that shrinks and a Catmull-Rom spline along one that grows, colours
// averaged as stored values, alpha premultiplied while filtering. False when memory
// runs out.
bool ScaleImage(const ColourImage& image, ImageSize size, ColourImage& scaled);

// The largest size within screen that keeps the image's aspect ratio (rounded to the
// nearest pixel, at least 1).
ImageSize FitInside(ImageSize image, ImageSize screen);

// The image scaled to fit inside screen and centred on a screen-sized opaque canvas of
// the background colour; the image's own pixels keep their alpha. False when memory
// runs out.
bool FitOnto(const ColourImage& image, ImageSize screen, Rgb background, ColourImage& fitted);

}  // namespace zad::cli
