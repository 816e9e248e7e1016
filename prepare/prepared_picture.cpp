/*
 * Makes the picture in up to three steps, each working on the result of the one before: scaling,
 * turning and placing on the canvas. The pixels travel by move through one local image, so a step
 * that the plan does not ask for costs no copy. A step that fails ends the work at once, and
 * picture is then not to be used.
 */
#include "prepare/prepared_picture.h"

#include <cstring>
#include <utility>

#include "prepare/image_orientation.h"

namespace zad {
namespace {

constexpr uint8_t Opaque = 255;

// The turned part at (left, top) on a bitmap of the canvas colour.
bool PlaceOnCanvas(const ColourImage& part, const GeometryPlan& plan, Rgb canvas, ColourImage& picture) {
  picture.transparency = part.transparency;
  if (!AllocateColourImage(picture, plan.bitmap.width, plan.bitmap.height)) return false;
  const uint8_t colour[4] = {canvas.red, canvas.green, canvas.blue, Opaque};
  for (size_t i = 0; i < picture.pixels.size(); i += ColourImageChannels) std::memcpy(&picture.pixels[i], colour, 4);
  const size_t rowBytes = static_cast<size_t>(part.width) * ColourImageChannels;
  for (uint32_t y = 0; y < part.height; ++y) {
    // Nothing clips here, so the part must fit in the bitmap at (left, top). With left 2, top 1
    // and a picture 10 wide, row 0 goes to pixel 12.
    std::memcpy(&picture.pixels[((static_cast<size_t>(plan.top) + y) * picture.width + plan.left) * ColourImageChannels],
                &part.pixels[static_cast<size_t>(y) * rowBytes], rowBytes);
  }
  return true;
}

}  // namespace

bool MakePicture(ColourImage& image, SourceExtent extent, const GeometryPlan& plan, ScaleFilter filter, Rgb canvas,
                 ColourImage& picture) {
  ColourImage part;
  if (plan.scales) {
    if (!ScalePart(image, extent, UnturnedScaled(plan), UnturnedShown(plan), filter, part)) return false;
    // Gives the source's memory back before turning and placing allocate bitmaps of their own.
    image = ColourImage();
  } else {
    part = std::move(image);
  }
  if (!plan.orientation.Identity()) {
    ColourImage turned;
    if (!OrientImage(part, plan.orientation, turned)) return false;
    part = std::move(turned);
  }
  // A picture on a canvas is grey when the canvas colour is grey too, shown or not.
  const bool grey = part.grey && (!plan.onCanvas || (canvas.red == canvas.green && canvas.green == canvas.blue));
  if (!plan.HasCanvas()) {
    picture = std::move(part);
  } else if (!PlaceOnCanvas(part, plan, canvas, picture)) {
    return false;
  }
  picture.grey = grey;
  return true;
}

}  // namespace zad
