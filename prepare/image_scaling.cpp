/*
 * Blends an image onto a colour in place, and scales an image or a window of it into a new one.
 * ScalePart picks the route: a smooth scaling of the whole, unreduced image goes through
 * ScaleImage, another smooth one through ScaleSmooth, and the nearest filter through ScaleNearest,
 * which copies pixels without arithmetic. PrepareAndMap's path blends after scaling, so the filter
 * still sees the original alpha.
 */
#include "prepare/image_scaling.h"

#include <cstring>
#include <new>
#include <vector>

#include "prepare/smooth_resampling.h"

namespace zad {
namespace {

constexpr uint32_t Opaque = 255;

}  // namespace

void BlendOnto(ColourImage& image, Rgb background) {
  const uint8_t under[3] = {background.red, background.green, background.blue};
  for (size_t i = 0; i < image.pixels.size(); i += ColourImageChannels) {
    uint8_t* pixel = &image.pixels[i];
    const uint32_t alpha = pixel[3];
    if (alpha == 0) continue;  // canvas
    // Colour 200 at alpha 128 over 0 gives (25600 + 127) / 255 = 100; the sum never exceeds 255 x
    // 255 + 127, so the result fits a byte.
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
  // ZadPixels serves source and target alike and so holds a mutable pointer, hence the cast.
  const ZadPixels source{const_cast<uint8_t*>(image.pixels.data()), image.width, image.height};
  ZadPixels target{scaled.pixels.data(), scaled.width, scaled.height};
  return ZadResampleWhole(&source, &target, image.transparency ? 1 : 0) != 0;
}

namespace {

// The source pixel under each target pixel's centre along one axis: target t of the
// scaled length covers [t, t + 1), whose centre lies over source pixel
// floor((t + 1/2) x source / scaled), kept within the source.
std::vector<uint32_t> NearestSources(uint64_t first, uint32_t count, uint64_t scaled, uint32_t source) {
  std::vector<uint32_t> sources(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Doubling both sides keeps the half pixel in integers: 5 source pixels scaled to 2 give 1 x 5
    // / 4 = 1 and 3 x 5 / 4 = 3. The clamp below matters only for a position past the scaled
    // length.
    const uint64_t at = (2 * (first + i) + 1) * uint64_t{source} / (2 * scaled);
    sources[i] = static_cast<uint32_t>(at < source ? at : source - 1);
  }
  return sources;
}

void ScaleNearest(const ColourImage& image, WideSize scaled, const PixelRect& shown, ColourImage& part) {
  // The axes are independent, so each source index is worked out once per column and once per row,
  // not per pixel.
  const std::vector<uint32_t> columns = NearestSources(shown.left, shown.width, scaled.width, image.width);
  const std::vector<uint32_t> rows = NearestSources(shown.top, shown.height, scaled.height, image.height);
  uint8_t* out = part.pixels.data();
  for (uint32_t y = 0; y < shown.height; ++y) {
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(rows[y]) * image.width * ColourImageChannels;
    for (uint32_t x = 0; x < shown.width; ++x, out += ColourImageChannels) {
      std::memcpy(out, row + static_cast<size_t>(columns[x]) * ColourImageChannels, ColourImageChannels);
    }
  }
}

// The extent can be a fraction of a pixel short of the decoded image: a width of 1001 decoded at
// 1/2 has 501 columns that cover 500.5.
bool ScaleSmooth(const ColourImage& image, SourceExtent extent, WideSize scaled, const PixelRect& shown,
                 ColourImage& part) {
  const ZadPixels source{const_cast<uint8_t*>(image.pixels.data()), image.width, image.height};
  ZadPixels target{part.pixels.data(), part.width, part.height};
  const ZadResampling resampling{extent.width, extent.height, extent.reduction, scaled.width, scaled.height,
                                 shown.left, shown.top, image.transparency ? 1 : 0};
  return ZadResamplePart(&source, &target, &resampling) != 0;
}

}  // namespace

bool ScalePart(const ColourImage& image, SourceExtent extent, WideSize scaled, const PixelRect& shown,
               ScaleFilter filter, ColourImage& part) {
  const bool whole = shown.left == 0 && shown.top == 0 && shown.width == scaled.width &&
                     shown.height == scaled.height && extent.reduction == 1 && extent.width == image.width &&
                     extent.height == image.height;
  if (filter == ScaleFilter::Smooth && whole) return ScaleImage(image, ImageSize{shown.width, shown.height}, part);
  part.transparency = image.transparency;
  part.grey = image.grey;
  if (!AllocateColourImage(part, shown.width, shown.height)) return false;
  if (filter == ScaleFilter::Nearest) {
    // The index vectors report exhausted memory by throwing; callers expect false.
    try {
      ScaleNearest(image, scaled, shown, part);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  return ScaleSmooth(image, extent, scaled, shown, part);
}

}  // namespace zad
