// The preparation's one entry point: an image decoded into colours, prepared as the
// settings say (orientation, scaling, a background), its colours mapped onto the system
// palette and the bitmap run-length encoded, ready for the writer of an output form.
// The run of a host's conversion and the command line call it alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/dither_mode.h"
#include "convert/frame_list.h"
#include "convert/refusal.h"
#include "io/image_file.h"
#include "prepare/image_geometry.h"
#include "prepare/preparation_settings.h"

namespace zad {

// How a preparation ended.
enum class PreparationOutcome {
  Mapped,           // the bitmap is encoded
  Refused,          // the settings cannot be used: reason says why; nothing was read
  NoImage,          // the input gave no image: refusal is the decoder's reason
  ImageOverLimits,  // the image is refused for what it would cost: refusal.overLimit says which bound
  OutOfMemory,      // the image was read, but memory ran out preparing, converting or encoding it
  OverBudget,       // the record is larger than the settings' budget: reason says by how much
};

struct PreparedBitmap {
  PreparationOutcome outcome = PreparationOutcome::OutOfMemory;
  std::string reason;  // Refused, OverBudget: the words
  Refusal refusal;     // NoImage, ImageOverLimits: the decoder's
  // Mapped: one counted frame, run-length encoded, of dataSize bytes.
  FrameList frames;
  uint32_t dataSize = 0;
  DitherChoice dither;  // how its colours were mapped (never Default; for Auto the choice it made)
  // What the preparation changed about the picture beyond the settings' letter, in
  // words for the user ("#D70A53 is not a system colour: using #CC0066, index 92").
  std::vector<std::string> warnings;

  const BitmapFrame* Frame() const { return frames.Get(0); }
};

// Where the palette index of every pixel of the bitmap goes, row by row from the top:
// none when pixels is null; an array of capacity entries (the bitmap's PreparedSize).
struct IndexArray {
  int32_t* pixels = nullptr;
  uint64_t capacity = 0;
};

// Prepares the image of imageType in input (open for reading, from its start) as
// settings say and maps it; bitmap.outcome is the answer. A bitmap with more pixels
// than indices has room for (an image that changed since it was measured) is Refused
// before any index is written; one over the budget has its indices written (they are
// copied while it is encoded), and nothing else.
PreparationOutcome PrepareAndMap(const PreparationSettings& settings, ImageFile& input, int32_t imageType,
                                 IndexArray indices, PreparedBitmap& bitmap);

// The sizes of a preparation, from the image's header alone.
struct PreparedMeasure {
  PreparationOutcome outcome = PreparationOutcome::NoImage;  // Mapped: measured
  std::string reason;  // Refused: the words
  Refusal refusal;     // NoImage, ImageOverLimits: the decoder's
  ImageSize image;     // as the header states it
  ImageSize bitmap;    // the bitmap that the preparation makes of it (PreparedSize)
};

// The sizes of the image of imageType in input (open for reading, from its start) and
// of its prepared bitmap, with the bounds that PrepareAndMap holds; measure.outcome is
// Mapped when the header gives them and they are within the bounds. Reads nothing
// beyond what the decoder's header read does.
PreparationOutcome MeasurePrepared(const PreparationSettings& settings, ImageFile& input, int32_t imageType,
                                   PreparedMeasure& measure);

// The record's size against the budget: "the record takes N bytes, M more than the
// budget of B; nothing written".
std::string RecordOverBudgetReason(uint64_t recordBytes, uint64_t budget);

}  // namespace zad
