#include "convert/run_length_encoding.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "convert/image_converter.h"
#include "convert/pixel_access.h"

namespace zad {
namespace {

template <unsigned Bytes>
inline void PutLittleEndian(uint8_t* out, uint32_t value) {
  for (unsigned i = 0; i < Bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A 24-bit item holds the raw value's three bytes in their stored order (bits 16-23
// first); the other items are little-endian like the headers.
template <unsigned Bytes>
inline void PutItem(uint8_t* out, uint32_t value) {
  if (Bytes == 3) {
    out[0] = static_cast<uint8_t>(value >> 16);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value);
  } else {
    PutLittleEndian<Bytes>(out, value);
  }
}

// Encodes count values, value(x) giving pixel x. The layout is a compile-time choice so
// that the pixel loop makes no decision on the depth. A run is counted only up to the
// packet cap, since a longer run continues as a fresh packet anyway.
template <unsigned HeaderBytes, unsigned ItemBytes, typename ValueAt>
uint32_t EncodePackets(uint8_t* output, uint32_t count, const ValueAt& value) {
  constexpr uint32_t literalFlag = HeaderBytes == 1 ? LiteralFlagByte : LiteralFlagWord;
  constexpr uint32_t maxRepeat = HeaderBytes == 1 ? MaxRepeatByteHeader : MaxRepeatWordHeader;
  uint32_t position = 0;
  uint32_t literalHeader = 0;  // where the pending literal packet's header goes
  uint32_t literals = 0;
  uint32_t j = 0;
  while (j < count) {
    const uint32_t v = value(j);
    const uint32_t limit = count - j < maxRepeat ? count - j : maxRepeat;
    uint32_t run = 1;
    while (run < limit && value(j + run) == v) ++run;

    if (run >= MinRepeat) {
      if (literals > 0 && output) {
        PutLittleEndian<HeaderBytes>(output + literalHeader, (literals - 1) | literalFlag);
      }
      if (output) {
        PutLittleEndian<HeaderBytes>(output + position, run - 1);
        PutItem<ItemBytes>(output + position + HeaderBytes, v);
      }
      position += HeaderBytes + ItemBytes;
      j += run;
      literals = 0;
      continue;
    }

    // One or two equal pixels: the first goes into the pending literal packet.
    if (literals == 0) {
      literalHeader = position;
      position += HeaderBytes;
    }
    if (output) PutItem<ItemBytes>(output + position, v);
    position += ItemBytes;
    ++literals;
    ++j;
    if (literals == MaxLiteralItems || j == count) {
      if (output) {
        PutLittleEndian<HeaderBytes>(output + literalHeader, (literals - 1) | literalFlag);
      }
      literals = 0;
    }
  }
  return position;
}

// ---- Rows of bytes ------------------------------------------------------------

// The first position from j on where three equal pixels start, or count when there is
// none. Eight positions are tested at once: with a, b and c the eight bytes from j,
// j + 1 and j + 2, a zero byte in (a ^ b) | (b ^ c) marks three equal pixels, and the
// classic zero-byte test finds whether there is one (whatever the byte order).
uint32_t FindRepeat(const uint8_t* row, uint32_t j, uint32_t count) {
  constexpr uint64_t ones = 0x0101010101010101u;
  constexpr uint64_t highs = 0x8080808080808080u;
  for (; j + 10 <= count; j += 8) {
    uint64_t a, b, c;
    std::memcpy(&a, row + j, 8);
    std::memcpy(&b, row + j + 1, 8);
    std::memcpy(&c, row + j + 2, 8);
    const uint64_t same = (a ^ b) | (b ^ c);
    if (((same - ones) & ~same & highs) != 0) break;  // it starts within these eight
  }
  for (; j + 2 < count; ++j) {
    if (row[j] == row[j + 1] && row[j + 1] == row[j + 2]) return j;
  }
  return count;
}

// The packets of a row of one-byte values with byte headers. The same packets as the
// pixel-by-pixel rule, found span by span: the pixels before the next run of three
// equal ones are literals, in packets of at most 128, and the run is a repeat packet
// of at most 128.
uint32_t EncodeByteRow(uint8_t* output, const uint8_t* row, uint32_t count) {
  uint32_t position = 0;
  uint32_t j = 0;
  while (j < count) {
    const uint32_t repeat = FindRepeat(row, j, count);
    while (j < repeat) {
      const uint32_t n = std::min(repeat - j, MaxLiteralItems);
      if (output != nullptr) {
        output[position] = static_cast<uint8_t>((n - 1) | LiteralFlagByte);
        std::memcpy(output + position + 1, row + j, n);
      }
      position += 1 + n;
      j += n;
    }
    if (j == count) break;
    const uint32_t limit = std::min(count - j, MaxRepeatByteHeader);
    uint32_t run = MinRepeat;
    // Eight equal pixels at a time, then one by one up to the first that differs.
    const uint64_t same = row[j] * 0x0101010101010101u;
    for (uint64_t eight; run + 8 <= limit; run += 8) {
      std::memcpy(&eight, row + j + run, 8);
      if (eight != same) break;
    }
    while (run < limit && row[j + run] == row[j]) ++run;
    if (output != nullptr) {
      output[position] = static_cast<uint8_t>(run - 1);
      output[position + 1] = row[j];
    }
    position += 2;
    j += run;
  }
  return position;
}

// Whether a target depth uses byte headers and byte items.
bool ByteLayout(int32_t targetDepth) { return targetDepth != 16 && targetDepth != 24 && targetDepth != 32; }

// Picks the packet layout of targetDepth once per row.
template <typename ValueAt>
uint32_t EncodeAtDepth(uint8_t* output, int32_t targetDepth, uint32_t count,
                       const ValueAt& value) {
  switch (targetDepth) {
    case 16:
      return EncodePackets<2, 2>(output, count, value);
    case 24:
      return EncodePackets<1, 3>(output, count, value);
    case 32:
      return EncodePackets<4, 4>(output, count, value);
    default:
      return EncodePackets<1, 1>(output, count, value);
  }
}

}  // namespace

uint32_t EncodeValues(uint8_t* output, int32_t targetDepth, const uint32_t* values,
                      uint32_t count) {
  return EncodeAtDepth(output, targetDepth, count, [values](uint32_t x) { return values[x]; });
}

uint32_t ImageConverter::EncodeRow(uint8_t* output, const uint8_t* row, uint32_t count) const {
  // Rows of one byte per pixel (every frame that a conversion to palette indices
  // leaves) are read directly: the value that ReadRaw gives at that depth is the byte.
  if (PixelAccess::ReadsPlainBytes(*this) && ByteLayout(targetDepth_)) return EncodeByteRow(output, row, count);
  return EncodeAtDepth(output, targetDepth_, count,
                       [this, row](uint32_t x) { return ReadRaw(row, x); });
}

// Each frame is walked twice, once to measure and once to encode, so that its encoded
// data is one allocation of exactly the right size.
bool ImageConverter::EncodeFrames(int force) {
  bool encodedAny = false;
  for (uint32_t f = 0; f < frameCount_; ++f) {
    FrameEntry& entry = frames_[f];
    BitmapFrame& frame = *entry.frame;
    // Encoded data is no longer rows, and data shorter than its rows cannot be read.
    const uint64_t rowBytes = BytesPerRow(frame.width, sourceAlpha_, currentDepth_);
    if ((frame.flags & FrameEncoded) != 0 || rowBytes * frame.height > entry.dataSize) continue;
    const uint8_t* rows = frame.data.get();

    uint64_t total = 0;
    for (uint32_t y = 0; y < frame.height; ++y) total += EncodeRow(nullptr, rows + y * rowBytes, frame.width);
    if (total >= entry.dataSize && force == 0) continue;  // would not get smaller

    uint32_t size = 0;
    FrameData encoded;
    if (FrameDataSize(1, total, size)) encoded = AllocateFrameData(size);
    if (encoded == nullptr) break;  // this frame keeps its rows; later ones are not tried
    uint32_t position = 0;
    for (uint32_t y = 0; y < frame.height; ++y) {
      position += EncodeRow(encoded.get() + position, rows + y * rowBytes, frame.width);
    }
    frame.flags |= FrameEncoded;
    entry.dataSize = size;
    frame.data = std::move(encoded);
    encodedAny = true;
  }
  return encodedAny;
}

}  // namespace zad
