// The image turned and mirrored as an Orientation (prepare/image_geometry.h) says.
#pragma once

#include "prepare/colour_image.h"
#include "prepare/image_geometry.h"

namespace zad {

// image turned into turned (a new image of the turned size, the same flags); false
// when memory runs out.
bool OrientImage(const ColourImage& image, Orientation orientation, ColourImage& turned);

}  // namespace zad
