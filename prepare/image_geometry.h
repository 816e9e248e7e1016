// The sizes of the preparation's geometry: what size the image is scaled to, and the
// size of the bitmap that the settings make of an image.
#pragma once

#include <cstdint>

#include "prepare/preparation_settings.h"

namespace zad {

struct ImageSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The largest size within screen that keeps the image's aspect ratio (rounded to the
// nearest pixel, at least 1).
ImageSize FitInside(ImageSize image, ImageSize screen);

// The size of the bitmap that settings (which SettingsRefusal accepts) make of an image
// of the given size.
ImageSize PreparedSize(const PreparationSettings& settings, ImageSize image);

}  // namespace zad
