// The library's stages run on an image that zadsplash prepared in memory: the colours
// mapped onto the system palette (serpentine Floyd-Steinberg through the remap pass,
// or the nearest colour of each pixel, as JPEG rows are matched), the bitmap
// run-length encoded, and written by the library's writer of the chosen form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/colour_image.h"
#include "cli/output_form.h"
#include "exports/bitmap_writing.h"

namespace zad::cli {

struct PreparedOutput {
  OutputForm form = OutputForm::Binary;
  std::string path;          // opened the way the library opens its outputs
  std::string symbolPrefix;  // C source; empty: the library's
  bool dither = true;
};

// False with the reason (the output's path first where the output failed). indices, when
// not null, receives the palette index of every pixel; written what the header says.
bool ConvertPrepared(const ColourImage& image, const PreparedOutput& output, std::vector<uint8_t>* indices,
                     WrittenBitmap& written, std::string& error);

}  // namespace zad::cli
