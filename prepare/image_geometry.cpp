#include "prepare/image_geometry.h"

namespace zad {
namespace {

// Along one axis: the part of a scaled length that a bitmap of length shows, and where:
// the centre of a longer one (cropped), all of a shorter one (centred).
void PlaceAxis(uint64_t scaled, uint32_t length, uint64_t& first, uint32_t& shown, uint32_t& at) {
  if (scaled >= length) {
    first = (scaled - length) / 2;
    shown = length;
    at = 0;
  } else {
    first = 0;
    shown = static_cast<uint32_t>(scaled);
    at = static_cast<uint32_t>((length - scaled) / 2);
  }
}

bool Enlarges(WideSize scaled, ImageSize image) { return scaled.width > image.width || scaled.height > image.height; }

// The whole image scaled as the mode says, in the screen's orientation.
WideSize ScaledSize(const PreparationSettings& settings, ImageSize oriented) {
  const ImageSize screen{settings.width, settings.height};
  WideSize scaled{oriented.width, oriented.height};
  switch (settings.geometry) {
    case GeometryMode::None:
      break;
    case GeometryMode::Resize:
      scaled = WideSize{screen.width, screen.height};
      break;
    case GeometryMode::Fit: {
      const ImageSize inside = FitInside(oriented, screen);
      scaled = WideSize{inside.width, inside.height};
      break;
    }
    case GeometryMode::Fill:
      scaled = CoverSize(oriented, screen);
      break;
  }
  if ((settings.geometryFlags & GeometryNoUpscale) != 0 && Enlarges(scaled, oriented)) {
    scaled = WideSize{oriented.width, oriented.height};
  }
  return scaled;
}

}  // namespace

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

WideSize CoverSize(ImageSize image, ImageSize screen) {
  // The side that reaches the screen last sets the scale; the other is rounded to the
  // nearest pixel, which keeps it at least as long as the screen's side.
  const uint64_t byWidth = uint64_t{image.width} * screen.height;
  const uint64_t byHeight = uint64_t{image.height} * screen.width;
  WideSize covering{screen.width, screen.height};
  if (byWidth >= byHeight) {
    covering.width = (uint64_t{image.width} * screen.height * 2 + image.height) / (2 * uint64_t{image.height});
  } else {
    covering.height = (uint64_t{image.height} * screen.width * 2 + image.width) / (2 * uint64_t{image.width});
  }
  return covering;
}

Orientation OrientationOf(uint32_t geometryFlags) {
  Orientation orientation;
  if ((geometryFlags & GeometryRotate90) != 0) {
    orientation = Orientation{true, true, false};  // the top row becomes the right column
  } else if ((geometryFlags & GeometryRotate180) != 0) {
    orientation = Orientation{false, true, true};
  } else if ((geometryFlags & GeometryRotate270) != 0) {
    orientation = Orientation{true, false, true};  // the top row becomes the left column
  }
  if ((geometryFlags & GeometryFlipH) != 0) orientation.mirrorX = !orientation.mirrorX;
  if ((geometryFlags & GeometryFlipV) != 0) orientation.mirrorY = !orientation.mirrorY;
  return orientation;
}

ImageSize Oriented(ImageSize size, Orientation orientation) {
  return orientation.swap ? ImageSize{size.height, size.width} : size;
}

GeometryPlan PlanGeometry(const PreparationSettings& settings, ImageSize image) {
  GeometryPlan plan;
  plan.orientation = OrientationOf(settings.geometryFlags);
  const ImageSize oriented = Oriented(image, plan.orientation);
  plan.scales = settings.Scales();
  plan.onCanvas = settings.geometry == GeometryMode::Fit || settings.geometry == GeometryMode::Fill;
  plan.scaled = ScaledSize(settings, oriented);
  plan.bitmap = plan.scales ? ImageSize{settings.width, settings.height} : oriented;
  PlaceAxis(plan.scaled.width, plan.bitmap.width, plan.shown.left, plan.shown.width, plan.left);
  PlaceAxis(plan.scaled.height, plan.bitmap.height, plan.shown.top, plan.shown.height, plan.top);
  return plan;
}

WideSize UnturnedScaled(const GeometryPlan& plan) {
  return plan.orientation.swap ? WideSize{plan.scaled.height, plan.scaled.width} : plan.scaled;
}

PixelRect UnturnedShown(const GeometryPlan& plan) {
  const Orientation& o = plan.orientation;
  const PixelRect& shown = plan.shown;
  // Undo the mirrors in the turned grid, then the turn.
  const uint64_t t = o.mirrorX ? plan.scaled.width - shown.left - shown.width : shown.left;
  const uint64_t s = o.mirrorY ? plan.scaled.height - shown.top - shown.height : shown.top;
  if (o.swap) return PixelRect{s, t, shown.height, shown.width};
  return PixelRect{t, s, shown.width, shown.height};
}

ImageSize PreparedSize(const PreparationSettings& settings, ImageSize image) {
  return PlanGeometry(settings, image).bitmap;
}

uint32_t DecodeReduction(const GeometryPlan& plan, ImageSize image, uint32_t geometryFlags) {
  if (!plan.scales || (geometryFlags & GeometryNearest) != 0) return 1;
  const WideSize scaled = UnturnedScaled(plan);
  for (const uint32_t d : JpegReductions) {
    const uint64_t width = (uint64_t{image.width} + d - 1) / d;
    const uint64_t height = (uint64_t{image.height} + d - 1) / d;
    if (width >= scaled.width && height >= scaled.height) return d;
  }
  return 1;
}

}  // namespace zad
