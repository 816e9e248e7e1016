// The preparation's work on an image's colours: blending onto a background, and
// scaling with stb_image_resize.
#pragma once

#include <cstdint>

#include "prepare/colour_image.h"
#include "prepare/image_geometry.h"

namespace zad {

// Every pixel blended by its alpha onto background and made opaque, but those of alpha
// 0, which are left as they are: they are the canvas (prepare/flat_canvas.h), which
// takes the background's index.
void BlendOnto(ColourImage& image, Rgb background);

// The image scaled to exactly size: stb_image_resize with a box filter (an area average)
// along an axis that shrinks and a Catmull-Rom spline along one that grows, colours
// averaged as stored values, alpha premultiplied while filtering. False when memory
// runs out.
bool ScaleImage(const ColourImage& image, ImageSize size, ColourImage& scaled);

// How the scaled pixels are made: Smooth as ScaleImage does; Nearest takes the source
// pixel under each target pixel's centre, so that colours stay exactly the image's: a
// whole-number factor repeats each pixel that many times, any other repeats some pixels
// once more than others (enlarging), or leaves some out (shrinking).
enum class ScaleFilter { Smooth, Nearest };

// How far the image's pixels reach in the image's own units: width / reduction x
// height / reduction, the header's size over the reduction of its decode (1: the
// decoded image's own size; a JPEG decoded at a reduced scale covers only part of a
// block with its last column and row).
struct SourceExtent {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t reduction = 1;
};

// The part shown (in the scaled image's pixels) of the image scaled to scaled, with the
// filter, into part (shown's size); exactly ScaleImage when shown is the whole scaled
// image and the extent the image's size. Nearest needs the extent to be the image's
// size. False when memory runs out.
bool ScalePart(const ColourImage& image, SourceExtent extent, WideSize scaled, const PixelRect& shown,
               ScaleFilter filter, ColourImage& part);

}  // namespace zad
