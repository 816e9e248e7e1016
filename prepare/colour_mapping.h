// The prepared image's colours mapped onto the system palette: the frame that a decoder
// would leave, at 24 bits (with alpha when the image has transparency), mapped the way
// the library maps a decoded frame, ready for the encoder.
#pragma once

#include "convert/colour_mapper.h"
#include "convert/dither_mode.h"
#include "convert/frame_list.h"
#include "prepare/colour_image.h"
#include "prepare/flat_canvas.h"

namespace zad {

// Maps image into one counted frame of frames (empty before) through mapper: Fs by
// the remap pass (serpentine Floyd-Steinberg), None by matching each row as it is
// filled, as JPEG rows are matched; the canvas's pixels flat (prepare/flat_canvas.h).
// dither is one that DitherModeAvailable and DitherStrengthAvailable accept, its mode
// resolved (not Default). False when memory runs out, or for a dither this build does
// not map.
bool MapColours(const ColourImage& image, const DitherChoice& dither, const FlatCanvas& canvas, FrameList& frames,
                ColourMapper& mapper);

}  // namespace zad
