// What the preparation does to an image before its colours are mapped onto the system
// palette, as a host or the command line states it: the dither, the geometry (a mode,
// a size and flags), a background colour, a flash budget. Every field has the value of
// the library's plain conversion by default, and each can be set on its own, the way
// an export sets one setting per call.
#pragma once

#include <cstdint>
#include <string>

#include "convert/dither_mode.h"

namespace zad {

// What the geometry does with the image's size.
enum class GeometryMode : int32_t {
  None = 0,    // the image's own size
  Fit = 1,     // scaled to fit inside the screen, keeping its aspect ratio, centred on a
               // screen-sized canvas of the background colour
  Fill = 2,    // scaled to cover the screen, keeping its aspect ratio, and its centre
               // cropped to the screen
  Resize = 3,  // scaled to exactly the size
};

inline bool IsGeometryMode(int32_t mode) {
  return mode >= static_cast<int32_t>(GeometryMode::None) && mode <= static_cast<int32_t>(GeometryMode::Resize);
}

// The geometry's flags. Rotation and flips apply first, so that the size of Fit, Fill
// and Resize is the screen as it stands: the image is turned clockwise, then mirrored
// as it then stands, then scaled.
enum GeometryFlag : uint32_t {
  GeometryRotate90 = 0x01,   // a quarter turn clockwise
  GeometryRotate180 = 0x02,
  GeometryRotate270 = 0x04,  // three quarter turns clockwise (a quarter turn back)
  GeometryFlipH = 0x08,      // mirrored left to right
  GeometryFlipV = 0x10,      // mirrored top to bottom
  GeometryNoUpscale = 0x20,  // Fit and Fill never enlarge the image
  GeometryNearest = 0x40,    // scaled by taking the nearest pixel (pixel art), never blending
};
constexpr uint32_t GeometryRotations = GeometryRotate90 | GeometryRotate180 | GeometryRotate270;
constexpr uint32_t GeometryFlags = GeometryRotations | GeometryFlipH | GeometryFlipV | GeometryNoUpscale | GeometryNearest;

struct PreparationSettings {
  DitherChoice dither;  // Default: the library's rule for the image type
  GeometryMode geometry = GeometryMode::None;
  uint32_t width = 0;   // the screen (Fit, Fill) or the size (Resize); unused for None
  uint32_t height = 0;
  uint32_t geometryFlags = 0;  // GeometryFlag bits
  uint32_t background = 0;     // 0xRRGGBB, when backgroundSet
  bool backgroundSet = false;
  uint32_t maxRecordBytes = 0;  // the flash budget for the record (header and data); 0: none

  // Whether the geometry scales the image (Fit, Fill, Resize).
  bool Scales() const { return geometry != GeometryMode::None; }
};

// Whether every setting is its default: the library's plain conversion, whose bytes
// the run makes without the preparation.
inline bool IsPlainConversion(const PreparationSettings& settings) {
  return settings.dither.mode == DitherMode::Default && settings.dither.strength == FullDitherStrength &&
         settings.geometry == GeometryMode::None && settings.geometryFlags == 0 && !settings.backgroundSet &&
         settings.maxRecordBytes == 0;
}

// Why the settings cannot be used, in words ("unsupported: 70000 x 10 pixels; ..."):
// an unknown mode or flag, a size of no bitmap, flags that contradict one another or
// the mode, a dither this build does not have. Empty when they can.
std::string SettingsRefusal(const PreparationSettings& settings);

}  // namespace zad
