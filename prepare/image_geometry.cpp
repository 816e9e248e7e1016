#include "prepare/image_geometry.h"

namespace zad {

ImageSize FitInside(ImageSize image, ImageSize screen) {
  // Whichever side reaches the screen first sets the scale: width × screen.height
  // against height × screen.width decides, in integers.
  const uint64_t byWidth = uint64_t{image.width} * screen.height;
  const uint64_t byHeight = uint64_t{image.height} * screen.width;
  ImageSize fitted = screen;
  if (byWidth >= byHeight) {
    fitted.height = static_cast<uint32_t>((uint64_t{image.height} * screen.width * 2 + image.width) / (2 * image.width));
  } else {
    fitted.width = static_cast<uint32_t>((uint64_t{image.width} * screen.height * 2 + image.height) / (2 * image.height));
  }
  if (fitted.width == 0) fitted.width = 1;
  if (fitted.height == 0) fitted.height = 1;
  return fitted;
}

ImageSize PreparedSize(const PreparationSettings& settings, ImageSize image) {
  if (settings.Scales()) return ImageSize{settings.width, settings.height};
  return image;
}

}  // namespace zad
