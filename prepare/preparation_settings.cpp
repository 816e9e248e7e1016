/*
 * Decides whether settings can be used and words the first objection found: geometry first, then
 * the background, then the dither. An empty string means acceptance throughout, so each later
 * check runs only while the refusal is still empty.
 */
#include "prepare/preparation_settings.h"

#include <cstdio>

#include "convert/bitmap_frame.h"
#include "convert/size_reasons.h"
#include "prepare/dither_selection.h"

namespace zad {
namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

int RotationCount(uint32_t flags) {
  int count = 0;
  for (const uint32_t rotation : {GeometryRotate90, GeometryRotate180, GeometryRotate270}) {
    count += (flags & rotation) != 0 ? 1 : 0;
  }
  return count;
}

std::string GeometryRefusal(const PreparationSettings& settings) {
  // The enum may hold a number cast from outside, so its range is checked before the mode is
  // relied on.
  if (!IsGeometryMode(static_cast<int32_t>(settings.geometry))) {
    return "unknown geometry mode " + std::to_string(static_cast<int32_t>(settings.geometry));
  }
  const uint32_t flags = settings.geometryFlags;
  // Only the unknown bits are named: flags 0x81 are reported as 0x80.
  if ((flags & ~GeometryFlags) != 0) return "unknown geometry flags " + Hex(flags & ~GeometryFlags);
  // Rotations are not added up: 0x03 (90 and 180) is refused, not read as 270.
  if (RotationCount(flags) > 1) return "the geometry flags name more than one rotation";
  if ((flags & GeometryNoUpscale) != 0 && settings.geometry != GeometryMode::Fit &&
      settings.geometry != GeometryMode::Fill) {
    return "GeometryNoUpscale applies to GeometryFit and GeometryFill";
  }
  // Without scaling, width and height are ignored, so they are not checked; turns and flips remain
  // allowed.
  if (!settings.Scales()) {
    if ((flags & GeometryNearest) != 0) return "GeometryNearest applies to GeometryFit, GeometryFill and GeometryResize";
    return "";
  }
  // The bitmap that the geometry makes has the size: the library's bounds hold for it.
  const uint32_t width = settings.width;
  const uint32_t height = settings.height;
  if (width == 0 || height == 0) {
    return "a geometry size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
  }
  if (!ImagePixelsSupported(width, height)) return TooManyPixelsReason(width, height);
  if (width > MaxFrameDimension || height > MaxFrameDimension) return TooLargeDimensionsReason(width, height);
  return "";
}

}  // namespace

std::string SettingsRefusal(const PreparationSettings& settings) {
  std::string refusal = GeometryRefusal(settings);
  // An out-of-range background is ignored while backgroundSet is false.
  if (refusal.empty() && settings.backgroundSet && settings.background > 0xFFFFFF) {
    refusal = "a background colour of " + Hex(settings.background) + ", not 0xRRGGBB";
  }
  if (refusal.empty()) refusal = UnusableDitherReason(settings.dither);
  return refusal;
}

}  // namespace zad
