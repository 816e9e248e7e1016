// FrameList: the frames a converter holds. The counted frames are the image's (the
// passes and the host see only those); behind them may stand one uncounted entry that a
// decoder is filling, which becomes a frame when it is counted and is dropped by the
// next Create or by Release.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/bitmap_frame.h"

namespace zad {

class FrameList {
 public:
  // The counted frame at index, or null.
  BitmapFrame* Get(uint32_t index) const;
  // Bytes of the counted frame's data, or 0.
  uint32_t DataSize(uint32_t index) const;
  uint32_t Count() const { return count_; }
  // Drops an uncounted entry and appends a new uncounted one of size zeroed bytes at
  // bitsPerPixel; null (and nothing appended) when they cannot be had. Without
  // withData the entry states size but holds no data yet (AllocatePending gives it).
  BitmapFrame* Create(uint32_t size, uint8_t bitsPerPixel, bool withData = true);
  // Gives the uncounted entry, created without data, its size in zeroed bytes; false
  // when they cannot be had.
  bool AllocatePending();
  // The uncounted entry becomes the next frame.
  void CountPending() { ++count_; }
  // The counted entry at index (index < Count()).
  FrameEntry& Entry(uint32_t index) { return entries_[index]; }
  // The uncounted entry a decoder is filling, or null.
  const FrameEntry* Pending() const { return entries_.size() > count_ ? &entries_.back() : nullptr; }
  // Every entry goes, with its memory.
  void Release();

 private:
  std::vector<FrameEntry> entries_;
  uint32_t count_ = 0;
};

}  // namespace zad
