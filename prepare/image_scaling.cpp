#include "prepare/image_scaling.h"

#include <cstring>
#include <new>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#endif
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <zadsplash_stb_image_resize.h>  // stb/stb_image_resize.h (CMakeLists.txt)
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace zad {
namespace {

constexpr uint32_t Opaque = 255;

}  // namespace

void BlendOnto(ColourImage& image, Rgb background) {
  const uint8_t under[3] = {background.red, background.green, background.blue};
  for (size_t i = 0; i < image.pixels.size(); i += ColourImageChannels) {
    uint8_t* pixel = &image.pixels[i];
    const uint32_t alpha = pixel[3];
    for (int c = 0; c < 3; ++c) {
      // Rounded to the nearest value: (colour × alpha + under × (255 − alpha)) / 255.
      pixel[c] = static_cast<uint8_t>((pixel[c] * alpha + under[c] * (Opaque - alpha) + Opaque / 2) / Opaque);
    }
    pixel[3] = Opaque;
  }
  image.transparency = false;
}

bool ScaleImage(const ColourImage& image, ImageSize size, ColourImage& scaled) {
  scaled.transparency = image.transparency;
  scaled.grey = image.grey;
  if (!AllocateColourImage(scaled, size.width, size.height)) return false;
  const stbir_filter horizontal = size.width < image.width ? STBIR_FILTER_BOX : STBIR_FILTER_CATMULLROM;
  const stbir_filter vertical = size.height < image.height ? STBIR_FILTER_BOX : STBIR_FILTER_CATMULLROM;
  const int alphaChannel = image.transparency ? 3 : STBIR_ALPHA_CHANNEL_NONE;
  return stbir_resize(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 0,
                      scaled.pixels.data(), static_cast<int>(size.width), static_cast<int>(size.height), 0,
                      STBIR_TYPE_UINT8, static_cast<int>(ColourImageChannels), alphaChannel, 0, STBIR_EDGE_CLAMP,
                      STBIR_EDGE_CLAMP, horizontal, vertical, STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

bool FitOnto(const ColourImage& image, ImageSize screen, Rgb background, ColourImage& fitted) {
  const ImageSize inside = FitInside(ImageSize{image.width, image.height}, screen);
  ColourImage scaled;
  if (!ScaleImage(image, inside, scaled)) return false;
  fitted.grey = scaled.grey && background.red == background.green && background.green == background.blue;
  fitted.transparency = scaled.transparency;
  if (!AllocateColourImage(fitted, screen.width, screen.height)) return false;
  for (size_t i = 0; i < fitted.pixels.size(); i += ColourImageChannels) {
    const uint8_t canvas[4] = {background.red, background.green, background.blue, Opaque};
    std::memcpy(&fitted.pixels[i], canvas, 4);
  }
  const uint32_t left = (screen.width - inside.width) / 2;
  const uint32_t top = (screen.height - inside.height) / 2;
  const size_t rowBytes = static_cast<size_t>(inside.width) * ColourImageChannels;
  for (uint32_t y = 0; y < inside.height; ++y) {
    std::memcpy(&fitted.pixels[((static_cast<size_t>(top) + y) * screen.width + left) * ColourImageChannels],
                &scaled.pixels[static_cast<size_t>(y) * rowBytes], rowBytes);
  }
  return true;
}

}  // namespace zad
