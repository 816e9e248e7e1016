/*
 * Picks the palette entry for a canvas colour and, once an image has been mapped to indices,
 * writes that entry over the canvas pixels. PaintCanvas needs the colours and the indices side by
 * side: the image's alpha tells what is canvas, the frame's index what is still transparent.
 */
#include "prepare/flat_canvas.h"

#include <cstdio>

#include "convert/shared_grid.h"
#include "convert/system_palette.h"

namespace zad {
namespace {

std::string HexColour(Rgb colour) {
  // Room for the hash sign, six digits and the terminating zero.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.red, colour.green, colour.blue);
  return text;
}

bool IsSystemColour(Rgb colour) {
  for (int i = 0; i < SystemPaletteCount; ++i) {
    const uint8_t* entry = SystemPalette + 3 * i;
    if (entry[0] == colour.red && entry[1] == colour.green && entry[2] == colour.blue) return true;
  }
  return false;
}

}  // namespace

CanvasColour SystemCanvasColour(uint32_t rgb, std::vector<std::string>* warnings) {
  // Each cast keeps the low 8 bits: 0xD70A53 gives 215, 10 and 83, and bits above the red byte are
  // dropped.
  const Rgb asked{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
  CanvasColour canvas;
  // The library's own matching: the nearest entry, the first of equals.
  const std::shared_ptr<const NearestColourGrid> grid = SharedNearestColourGrid(SystemPalette, SystemPaletteCount);
  canvas.index = grid->Nearest(asked.red, asked.green, asked.blue);
  const uint8_t* entry = SystemPalette + 3 * canvas.index;
  canvas.colour = Rgb{entry[0], entry[1], entry[2]};
  if (warnings != nullptr && !IsSystemColour(asked)) {
    warnings->push_back(HexColour(asked) + " is not a system colour: using " + HexColour(canvas.colour) + ", index " +
                        std::to_string(canvas.index));
  }
  return canvas;
}

void PaintCanvas(const ColourImage& image, const FlatCanvas& canvas, BitmapFrame& frame) {
  const uint8_t* in = image.pixels.data();
  uint8_t* index = frame.data.get();
  bool transparentLeft = false;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x, in += ColourImageChannels, ++index) {
      // Tested before the transparent index, since canvas pixels were mapped as transparent too
      // and would otherwise keep the frame's flag set.
      if (canvas.IsCanvas(x, y, in[3])) {
        *index = canvas.colour.index;
      } else if (*index == TransparentIndex) {
        transparentLeft = true;
      }
    }
  }
  if (!transparentLeft) {
    frame.flags = static_cast<uint8_t>(frame.flags & ~FrameTransparent);
    frame.transparentValue = 0;
  }
}

}  // namespace zad
