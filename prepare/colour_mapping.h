// The prepared image's colours mapped onto the system palette: the frame that a decoder
// would leave, at 24 bits (with alpha when the image has transparency), mapped the way
// the library maps a decoded frame, ready for the encoder.
#pragma once

#include "convert/colour_mapper.h"
#include "convert/dither_mode.h"
#include <cstdint>
#include <string>

#include "convert/frame_encoder.h"
#include "convert/frame_list.h"
#include "prepare/colour_image.h"
#include "prepare/flat_canvas.h"

namespace zad {

// How a prepared image was mapped: the dither that did it (for Auto the one it chose),
// and why it could not be mapped when no dither fits the budget.
struct ColourMapping {
  DitherChoice used;
  std::string reason;  // empty when it was mapped, or when memory ran out
};

// Maps image into one counted frame of frames (empty before) through mapper: Fs and
// Ordered (at the choice's strength) by the remap pass with the mapper's dithering, None
// by matching each row as it is filled, as JPEG rows are matched, Auto by the automatic
// choice (convert/dither_search.h) under maxRecordBytes (NoRecordBudget: from the
// content), whose encoding the encoder measures; the canvas's pixels flat
// (prepare/flat_canvas.h). dither's mode is resolved (not Default). False when memory
// runs out, or (with the reason) when no dither fits the budget.
bool MapColours(const ColourImage& image, const DitherChoice& dither, uint64_t maxRecordBytes,
                const FlatCanvas& canvas, FrameList& frames, ColourMapper& mapper, const FrameEncoder& encoder,
                ColourMapping& mapping);

}  // namespace zad
