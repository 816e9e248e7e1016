// A test converter that can be handed frames directly, as a decoder's image read would
// leave them: rows at the converter's current depth, counted in the frame list.
#pragma once

#include <cstring>
#include <vector>

#include "support/plain_converter.h"

namespace zadtest {

class FrameConverter : public PlainConverter {
 public:
  // Appends a counted frame holding bytes; its depth is the converter's current depth.
  zad::BitmapFrame* AddFrame(uint16_t width, uint16_t height, const std::vector<uint8_t>& bytes) {
    zad::BitmapFrame* frame = CreateFrame(static_cast<uint32_t>(bytes.size()));
    if (frame == nullptr) return nullptr;
    frame->width = width;
    frame->height = height;
    if (!bytes.empty()) std::memcpy(frame->data.get(), bytes.data(), bytes.size());
    CountFrame();
    return frame;
  }

  // The data of frame index as bytes, GetFrameSize of them.
  std::vector<uint8_t> FrameBytes(uint32_t index) const {
    const zad::BitmapFrame* frame = GetFrame(index);
    if (frame == nullptr) return {};
    const uint8_t* data = frame->data.get();
    return std::vector<uint8_t>(data, data + GetFrameSize(index));
  }
};

}  // namespace zadtest
