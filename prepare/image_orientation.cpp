/*
 * Turns and mirrors an image in one pass: source pixels are read in storage order and each is
 * copied whole, alpha included, to its computed place.
 */
#include "prepare/image_orientation.h"

#include <cstring>

namespace zad {

bool OrientImage(const ColourImage& image, Orientation orientation, ColourImage& turned) {
  const ImageSize size = Oriented(ImageSize{image.width, image.height}, orientation);
  turned.transparency = image.transparency;
  turned.grey = image.grey;
  if (!AllocateColourImage(turned, size.width, size.height)) return false;
  const uint8_t* in = image.pixels.data();
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x, in += ColourImageChannels) {
      // For a 3 x 2 image under swap and mirrorX (turned size 2 x 3), pixel (2, 0) gives t = 0, s
      // = 2 and lands on (1, 2).
      const uint32_t t = orientation.swap ? y : x;
      const uint32_t s = orientation.swap ? x : y;
      const uint32_t u = orientation.mirrorX ? size.width - 1 - t : t;
      const uint32_t v = orientation.mirrorY ? size.height - 1 - s : s;
      std::memcpy(&turned.pixels[(static_cast<size_t>(v) * size.width + u) * ColourImageChannels], in,
                  ColourImageChannels);
    }
  }
  return true;
}

}  // namespace zad
