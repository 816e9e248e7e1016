// The conversion core's parts without a decoder, for tests of the stages: a frame list,
// a colour mapper and an encoder, and frames handed over as a decoder's image read
// leaves them (rows at the mapper's current depth, counted in the list).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "convert/colour_mapper.h"
#include "convert/frame_encoder.h"
#include "convert/frame_list.h"
#include "convert/frame_remap.h"

namespace zadtest {

// Source palette entry index := red, green, blue.
inline void SetSourceEntry(zad::ColourMapper& mapper, int index, uint8_t red, uint8_t green, uint8_t blue) {
  uint8_t* entry = mapper.MutableSourcePalette() + 3 * index;
  entry[0] = red;
  entry[1] = green;
  entry[2] = blue;
}

struct ConversionParts {
  // The mapper's and the encoder's row methods are those of level.
  explicit ConversionParts(zad::SimdLevel level = zad::ChosenSimdLevel()) : mapper(level), encoder(level) {}

  zad::FrameList frames;
  zad::ColourMapper mapper;
  zad::FrameEncoder encoder;

  // Appends a counted frame holding bytes; its depth is the mapper's current depth.
  zad::BitmapFrame* AddFrame(uint16_t width, uint16_t height, const std::vector<uint8_t>& bytes) {
    const int32_t depth = mapper.CurrentDepth();
    zad::BitmapFrame* frame = frames.Create(static_cast<uint32_t>(bytes.size()), static_cast<uint8_t>(depth == 15 ? 16 : depth));
    if (frame == nullptr) return nullptr;
    frame->width = width;
    frame->height = height;
    if (!bytes.empty()) std::memcpy(frame->data.get(), bytes.data(), bytes.size());
    frames.CountPending();
    return frame;
  }

  // The data of frame index as bytes, its data size of them.
  std::vector<uint8_t> FrameBytes(uint32_t index) const {
    const zad::BitmapFrame* frame = frames.Get(index);
    if (frame == nullptr) return {};
    const uint8_t* data = frame->data.get();
    return std::vector<uint8_t>(data, data + frames.DataSize(index));
  }

  bool RemapFrames() { return zad::RemapFrames(frames, mapper); }
  bool EncodeFrames(int force) { return encoder.EncodeFrames(frames, force, mapper.EncodingLayout()); }
  uint32_t EncodeRow(uint8_t* output, const uint8_t* row, uint32_t count) const {
    return encoder.EncodeRow(output, row, count, mapper.EncodingLayout());
  }
};

}  // namespace zadtest
