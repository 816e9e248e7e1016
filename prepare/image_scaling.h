// The preparation's work on an image's colours: blending onto a background, and
// scaling with stb_image_resize.
#pragma once

#include <cstdint>

#include "prepare/colour_image.h"
#include "prepare/image_geometry.h"

namespace zad {

// Every pixel blended by its alpha onto background: the image becomes opaque.
void BlendOnto(ColourImage& image, Rgb background);

// The image scaled to exactly size: stb_image_resize with a box filter (an area average)
// along an axis that shrinks and a Catmull-Rom spline along one that grows, colours
// averaged as stored values, alpha premultiplied while filtering. False when memory
// runs out.
bool ScaleImage(const ColourImage& image, ImageSize size, ColourImage& scaled);

// The image scaled to fit inside screen and centred on a screen-sized opaque canvas of
// the background colour; the image's own pixels keep their alpha. False when memory
// runs out.
bool FitOnto(const ColourImage& image, ImageSize screen, Rgb background, ColourImage& fitted);

}  // namespace zad
