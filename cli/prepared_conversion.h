// The command line's road through the library's preparation (prepare/): an image that
// zadsplash fits, resizes or blends onto a background, or maps with a dither it names,
// measured and prepared by the library and written by the library's writer of the
// chosen form; the failures in the library's words, about the image's path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/output_form.h"
#include "exports/bitmap_writing.h"
#include "prepare/prepare_and_map.h"

namespace zad::cli {

struct PreparedOutput {
  OutputForm form = OutputForm::Binary;
  std::string path;          // opened the way the library opens its outputs
  std::string symbolPrefix;  // C source; empty: the library's
};

// The image's size as its header states it and the bitmap's that settings make of it;
// false with the reason ("PATH: REASON").
bool MeasurePreparedImage(const PreparationSettings& settings, const std::string& imagePath, int32_t imageType,
                          PreparedMeasure& measure, std::string& error);

// What a prepared conversion tells beside the bitmap.
struct PreparedReport {
  DitherChoice dither;  // how the colours were mapped (for auto the choice it made)
  std::vector<std::string> warnings;
};

// Prepares and converts the image at imagePath into a bitmap of bitmapSize
// (MeasurePreparedImage) and writes it; false with the reason (the image's or the
// output's path first). indices, when not null, receives the palette index of every
// pixel; written what the header says.
bool ConvertPrepared(const PreparationSettings& settings, const std::string& imagePath, int32_t imageType,
                     ImageSize bitmapSize, const PreparedOutput& output, std::vector<uint8_t>* indices,
                     WrittenBitmap& written, PreparedReport& report, std::string& error);

}  // namespace zad::cli
