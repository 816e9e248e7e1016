/*
 * Puts an image's width and height into the words of a refusal, empty when they pass; only
 * DimensionReason tests them, the other two just word a limit.
 */
#include "convert/size_reasons.h"

#include "convert/bitmap_frame.h"

namespace zad {
namespace {

// Signed, so that a negative size is shown with its minus sign.
std::string Dimensions(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

std::string TooManyPixelsReason(uint64_t width, uint64_t height) {
  // The limit is literal text here and must change along with the one that ImagePixelsSupported
  // applies.
  return "unsupported: " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels; a splash bitmap has at most 2^28 pixels";
}

std::string TooLargeDimensionsReason(uint64_t width, uint64_t height) {
  return "unsupported: " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels; a splash bitmap is at most 65535 pixels wide and high";
}

// Within MaxImagePixels every frame fits its 32-bit data size, at any depth.
std::string DimensionReason(int64_t width, int64_t height) {
  // Comes first, since the casts below would turn -1 into 2^64 - 1.
  if (width <= 0 || height <= 0) return "damaged: the header states " + Dimensions(width, height) + " pixels";
  if (width > MaxFrameDimension || height > MaxFrameDimension) {
    return TooLargeDimensionsReason(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
  }
  // Sides that pass singly can still fail together: 20000 x 20000 is 400,000,000 pixels, over 2^28
  // = 268,435,456.
  if (!ImagePixelsSupported(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) {
    return TooManyPixelsReason(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
  }
  return "";
}

}  // namespace zad
