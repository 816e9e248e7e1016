// The arithmetic of the preparation's geometry: how the image is turned, what size it
// is scaled to, which part of it the bitmap shows and where, and how far a JPEG can be
// reduced while it is decoded. Sizes only: no pixel is touched here.
//
// The order is the one a user reads the settings in: the image is turned (clockwise),
// then mirrored as it then stands, then scaled and placed, so that the size of Fit,
// Fill and Resize is the screen as it stands.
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

// The smallest size that covers screen and keeps the image's aspect ratio (rounded to
// the nearest pixel, never below the screen). 64 bits: a thin image that covers a
// screen across its length becomes very long.
struct WideSize {
  uint64_t width = 0;
  uint64_t height = 0;
};
WideSize CoverSize(ImageSize image, ImageSize screen);

// A turn and a mirror of the pixel grid, as one of its eight symmetries: the image's
// pixel (x, y) of an image of width A and height B goes to (u, v) with
//   u = mirrorX ? P - 1 - t : t,  v = mirrorY ? Q - 1 - s : s,
// where (t, s) is (x, y), or (y, x) when swap, and P x Q the turned size.
struct Orientation {
  bool swap = false;
  bool mirrorX = false;
  bool mirrorY = false;
  bool Identity() const { return !swap && !mirrorX && !mirrorY; }
};

// The orientation of the geometry flags: the rotation, then the flips.
Orientation OrientationOf(uint32_t geometryFlags);
// The size of an image of size once turned.
ImageSize Oriented(ImageSize size, Orientation orientation);

// A rectangle of pixels.
struct PixelRect {
  uint64_t left = 0;
  uint64_t top = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// What the geometry makes of an image, in the orientation of the screen.
struct GeometryPlan {
  Orientation orientation;
  ImageSize bitmap;   // the bitmap's size
  WideSize scaled;    // the whole image scaled (its own size when it is not)
  bool scales = false;  // whether the resizer runs (Fit, Fill, Resize)
  bool onCanvas = false;  // whether the picture lies on a canvas (Fit, Fill), visible or not
  PixelRect shown;    // the part of the scaled image that the bitmap shows
  uint32_t left = 0;  // where that part goes on the bitmap; the canvas is around it
  uint32_t top = 0;
  // Whether the shown part leaves some of the bitmap to the canvas.
  bool HasCanvas() const { return shown.width != bitmap.width || shown.height != bitmap.height; }
};

// The plan for an image of size image (as the file holds it) under settings, which
// SettingsRefusal accepts.
GeometryPlan PlanGeometry(const PreparationSettings& settings, ImageSize image);

// The same plan's parts in the image's own orientation: the scaled size and the shown
// part turned back.
WideSize UnturnedScaled(const GeometryPlan& plan);
PixelRect UnturnedShown(const GeometryPlan& plan);

// The size of the bitmap that settings make of an image of the given size.
ImageSize PreparedSize(const PreparationSettings& settings, ImageSize image);

// The reductions of a JPEG decode: 1/2, 1/4 and 1/8 of each side (rounded up), the
// scales that the JPEG library offers.
constexpr uint32_t JpegReductions[] = {8, 4, 2};

// The largest reduction d of an image of size image that still decodes at least as
// large as the plan scales it (ceil(width / d) and ceil(height / d) against the scaled
// size in the image's orientation), so that the resizer only ever shrinks what is
// decoded; 1 when the plan does not scale down to half or less, or takes the nearest
// pixel (which a reduced decode, an average of each block, would not be).
uint32_t DecodeReduction(const GeometryPlan& plan, ImageSize image, uint32_t geometryFlags);

}  // namespace zad
