// The decoded image made into the bitmap's picture as a GeometryPlan says: the part the
// bitmap shows scaled out of it (the resizer reads only what it needs of the image, and
// makes no more than the bitmap shows), turned, and placed on the canvas.
#pragma once

#include "prepare/colour_image.h"
#include "prepare/image_geometry.h"
#include "prepare/image_scaling.h"

namespace zad {

// The bitmap-sized picture of image under plan: the canvas (opaque, of the canvas
// colour) around the shown part. extent is how far image reaches in its own pixels
// (SourceExtent). image may be released on the way (it is left empty or as it was).
// False when memory runs out.
bool MakePicture(ColourImage& image, SourceExtent extent, const GeometryPlan& plan, ScaleFilter filter, Rgb canvas,
                 ColourImage& picture);

}  // namespace zad
