#include "convert/frame_list.h"

#include <memory>
#include <new>

namespace zad {

BitmapFrame* FrameList::Get(uint32_t index) const {
  return index < count_ ? entries_[index].frame.get() : nullptr;
}

uint32_t FrameList::DataSize(uint32_t index) const { return index < count_ ? entries_[index].dataSize : 0; }

BitmapFrame* FrameList::Create(uint32_t size, uint8_t bitsPerPixel, bool withData) {
  // An entry left behind by a failed image read is invisible; the new one replaces it.
  entries_.resize(count_);
  auto frame = std::unique_ptr<BitmapFrame>(new (std::nothrow) BitmapFrame);
  if (!frame) return nullptr;
  frame->bitsPerPixel = bitsPerPixel;
  // Zero-filled, so that rows a short file does not supply stay black.
  if (withData) {
    frame->data = AllocateFrameData(size);
    if (!frame->data) return nullptr;
  }
  BitmapFrame* created = frame.get();
  try {
    entries_.push_back(FrameEntry{std::move(frame), size});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return created;
}

bool FrameList::AllocatePending() {
  if (entries_.size() <= count_) return false;
  FrameEntry& entry = entries_.back();
  if (entry.frame->data == nullptr) entry.frame->data = AllocateFrameData(entry.dataSize);
  return entry.frame->data != nullptr;
}

void FrameList::Release() {
  entries_.clear();
  entries_.shrink_to_fit();
  count_ = 0;
}

}  // namespace zad
