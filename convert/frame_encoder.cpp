#include "convert/frame_encoder.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "convert/colour_mapper.h"
#include "convert/run_length_encoding.h"

namespace zad {

FrameEncoder::FrameEncoder(SimdLevel level) : byteRows_(&ByteRowEncodingFor(level)) {}

uint32_t FrameEncoder::EncodeRow(uint8_t* output, const uint8_t* row, uint32_t count, const RowLayout& layout) const {
  // Rows of one byte per pixel (every frame that a conversion to palette indices
  // leaves) are read directly: the value that ReadRaw gives at that depth is the byte.
  if (layout.plainBytes && UsesBytePackets(layout.targetDepth)) {
    return output != nullptr ? byteRows_->encode(output, row, count) : byteRows_->measure(row, count);
  }
  return EncodeRawRow(output, layout.targetDepth, row, count, *layout.mapper, layout.readRaw);
}

bool FrameEncoder::EncodeFrames(FrameList& frames, int force, const RowLayout& layout) {
  bool encodedAny = false;
  for (uint32_t f = 0; f < frames.Count(); ++f) {
    FrameEntry& entry = frames.Entry(f);
    BitmapFrame& frame = *entry.frame;
    // Encoded data is no longer rows, and data shorter than its rows cannot be read.
    const uint64_t rowBytes = ColourMapper::BytesPerRow(frame.width, layout.sourceAlpha, layout.currentDepth);
    if ((frame.flags & FrameEncoded) != 0 || rowBytes * frame.height > entry.dataSize) continue;
    const uint8_t* rows = frame.data.get();
    if (AdoptRowEncoding(entry, force, layout)) {
      encodedAny = true;
      continue;
    }

    uint64_t total = 0;
    for (uint32_t y = 0; y < frame.height; ++y) total += EncodeRow(nullptr, rows + y * rowBytes, frame.width, layout);
    if (total >= entry.dataSize && force == 0) continue;  // would not get smaller

    uint32_t size = 0;
    FrameData encoded;
    if (FrameDataSize(1, total, size)) encoded = AllocateFrameData(size);
    if (encoded == nullptr) break;  // this frame keeps its rows; later ones are not tried
    uint32_t position = 0;
    for (uint32_t y = 0; y < frame.height; ++y) {
      position += EncodeRow(encoded.get() + position, rows + y * rowBytes, frame.width, layout);
    }
    ReplaceWithEncoding(frame, std::move(encoded));
    frame.flags |= FrameEncoded;
    entry.dataSize = size;
    encodedAny = true;
  }
  return encodedAny;
}

void FrameEncoder::ReplaceWithEncoding(BitmapFrame& frame, FrameData encoded) {
  // Should keeping the rows fail for want of memory, the exception leaves them, and
  // everything else about the frame, as they were.
  if (keepReplacedRows_) replacedRows_.push_back(std::move(frame.data));
  frame.data = std::move(encoded);
}

void FrameEncoder::Reset(bool giveBack) {
  rowEncoding_ = RowEncoding();
  if (giveBack) {
    replacedRows_ = std::vector<FrameData>();
  } else {
    replacedRows_.clear();
  }
}

// ---- Rows encoded as they are converted ------------------------------------------

void FrameEncoder::BeginRows(const BitmapFrame& frame, uint32_t rowBytes, int32_t targetDepth) {
  rowEncoding_ = RowEncoding();
  // Only rows of one byte per pixel. Their encoding takes at most a header per 128
  // literals and one more per row beyond the pixels: a repeat packet covers three
  // pixels or more with two bytes, and a literal span before it adds one header.
  const uint64_t width = frame.width;
  const uint64_t bound = frame.height * (width + (width + MaxLiteralItems - 1) / MaxLiteralItems + 1);
  if (!UsesBytePackets(targetDepth) || rowBytes != frame.width || bound == 0 || bound > UINT32_MAX) return;
  // Reserved, not touched: only the pages the encoding fills ever hold memory.
  rowEncoding_.data = AllocateFrameData(bound);
  if (rowEncoding_.data == nullptr) return;
  rowEncoding_.capacity = bound;
  rowEncoding_.frame = &frame;
}

void FrameEncoder::EncodeConvertedRow(const uint8_t* row, uint32_t y) {
  if (rowEncoding_.frame == nullptr) return;
  if (y != rowEncoding_.rows) {  // rows out of order: EncodeFrames walks the frame instead
    rowEncoding_ = RowEncoding();
    return;
  }
  const uint32_t width = rowEncoding_.frame->width;
  uint8_t* at = rowEncoding_.data.get() + rowEncoding_.size;
  // A row is encoded in place while twice its pixels still fit, which no encoding
  // exceeds; the last rows of a frame that barely compresses go through a row of room
  // of that size and are copied, so that nothing is ever written past the reservation.
  if (rowEncoding_.size + 2 * uint64_t{width} <= rowEncoding_.capacity) {
    rowEncoding_.size += byteRows_->encode(at, row, width);
  } else {
    try {
      rowEncoding_.lastRows.resize(2 * size_t{width});
    } catch (const std::bad_alloc&) {
      rowEncoding_ = RowEncoding();
      return;
    }
    const uint32_t bytes = byteRows_->encode(rowEncoding_.lastRows.data(), row, width);
    if (rowEncoding_.size + bytes > rowEncoding_.capacity) {  // cannot happen by the bound; never written
      rowEncoding_ = RowEncoding();
      return;
    }
    std::memcpy(at, rowEncoding_.lastRows.data(), bytes);
    rowEncoding_.size += bytes;
  }
  ++rowEncoding_.rows;
}

bool FrameEncoder::AdoptRowEncoding(FrameEntry& entry, int force, const RowLayout& layout) {
  BitmapFrame& frame = *entry.frame;
  if (rowEncoding_.frame != &frame) return false;
  RowEncoding encoding = std::move(rowEncoding_);
  rowEncoding_ = RowEncoding();
  // The rows must read back now as the bytes that were encoded: one byte per pixel.
  if (encoding.rows != frame.height || !layout.plainBytes || !UsesBytePackets(layout.targetDepth) ||
      ColourMapper::BytesPerRow(frame.width, layout.sourceAlpha, layout.currentDepth) != frame.width) {
    return false;
  }
  if (encoding.size >= entry.dataSize && force == 0) return false;  // would not get smaller
  // Shrinking gives back the reserved rest without moving what was written.
  const size_t size = encoding.size == 0 ? 1 : encoding.size;
  if (void* shrunk = std::realloc(encoding.data.get(), size)) {
    encoding.data.release();
    encoding.data.reset(static_cast<uint8_t*>(shrunk));
  }
  ReplaceWithEncoding(frame, std::move(encoding.data));
  frame.flags |= FrameEncoded;
  entry.dataSize = static_cast<uint32_t>(encoding.size);
  return true;
}

}  // namespace zad
