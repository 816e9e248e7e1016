#include "convert/run_length_encoding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "convert/image_converter.h"
#include "convert/pixel_access.h"
#include "convert/simd/sse2_kernels.h"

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
// none, eight positions at a time: with a, b and c the bytes from j, j + 1 and j + 2, a
// zero byte in (a ^ b) | (b ^ c) marks a position where three equal pixels start, found
// with the classic zero-byte test (whatever the byte order).
uint32_t FindRepeatPlain(const uint8_t* row, uint32_t j, uint32_t count) {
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

// The length of the run of equal pixels at j, known to be at least run long, counted up
// to limit (the row's end or the packet cap).
uint32_t RunLengthPlain(const uint8_t* row, uint32_t j, uint32_t run, uint32_t limit) {
  const uint64_t same = row[j] * 0x0101010101010101u;
  for (uint64_t eight; run + 8 <= limit; run += 8) {
    std::memcpy(&eight, row + j + run, 8);
    if (eight != same) break;
  }
  while (run < limit && row[j + run] == row[j]) ++run;
  return run;
}

// The two scans of a byte row, plain; the SSE2 ones go sixteen bytes at a time as far as
// sixteen fit and leave the rest to the plain ones.
struct PlainScans {
  static uint32_t FindRepeat(const uint8_t* row, uint32_t j, uint32_t count) { return FindRepeatPlain(row, j, count); }
  static uint32_t RunLength(const uint8_t* row, uint32_t j, uint32_t limit) {
    return RunLengthPlain(row, j, MinRepeat, limit);
  }
};

#if ZADSPLASH_SSE2_KERNELS
struct Sse2Scans {
  static uint32_t FindRepeat(const uint8_t* row, uint32_t j, uint32_t count) {
    return FindRepeatPlain(row, sse2::ScanForRepeat(row, j, count), count);
  }
  static uint32_t RunLength(const uint8_t* row, uint32_t j, uint32_t limit) {
    return RunLengthPlain(row, j, sse2::ScanRun(row, j, MinRepeat, limit), limit);
  }
};
#endif

// Copies n bytes, 1 to MaxLiteralItems, in a few fixed-size moves (overlapping ones for
// the tail) rather than a general copy, whose start-up costs more than short literal
// packets take.
inline void CopyLiterals(uint8_t* out, const uint8_t* in, uint32_t n) {
  if (n >= 16) {
    for (uint32_t k = 0; k + 16 <= n; k += 16) std::memcpy(out + k, in + k, 16);
    std::memcpy(out + n - 16, in + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else {
    out[0] = in[0];
    out[n / 2] = in[n / 2];
    out[n - 1] = in[n - 1];
  }
}

// The packets of a row of one-byte values with byte headers. The same packets as the
// pixel-by-pixel rule, found span by span: the pixels before the next run of three
// equal ones are literals, in packets of at most 128, and the run is a repeat packet
// of at most 128. Without Write only the size is worked out.
template <bool Write, typename Scans>
uint32_t EncodeByteRow(uint8_t* output, const uint8_t* row, uint32_t count) {
  uint32_t position = 0;
  uint32_t j = 0;
  while (j < count) {
    const uint32_t repeat = Scans::FindRepeat(row, j, count);
    if (Write) {
      while (j < repeat) {
        const uint32_t n = std::min(repeat - j, MaxLiteralItems);
        output[position] = static_cast<uint8_t>((n - 1) | LiteralFlagByte);
        CopyLiterals(output + position + 1, row + j, n);
        position += 1 + n;
        j += n;
      }
    } else if (j < repeat) {
      const uint32_t literals = repeat - j;
      position += literals + (literals + MaxLiteralItems - 1) / MaxLiteralItems;  // items and headers
      j = repeat;
    }
    if (j == count) break;
    const uint32_t run = Scans::RunLength(row, j, std::min(count - j, MaxRepeatByteHeader));
    if (Write) {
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

const ByteRowEncoding& ByteRowEncodingFor(SimdLevel level) {
  static constexpr ByteRowEncoding plain = {
      EncodeByteRow<true, PlainScans>,
      [](const uint8_t* row, uint32_t count) { return EncodeByteRow<false, PlainScans>(nullptr, row, count); }};
#if ZADSPLASH_SSE2_KERNELS
  static constexpr ByteRowEncoding sse2 = {
      EncodeByteRow<true, Sse2Scans>,
      [](const uint8_t* row, uint32_t count) { return EncodeByteRow<false, Sse2Scans>(nullptr, row, count); }};
  if (level == SimdLevel::Sse2) return sse2;
#endif
  static_cast<void>(level);
  return plain;
}

uint32_t ImageConverter::EncodeRow(uint8_t* output, const uint8_t* row, uint32_t count) const {
  // Rows of one byte per pixel (every frame that a conversion to palette indices
  // leaves) are read directly: the value that ReadRaw gives at that depth is the byte.
  if (PixelAccess::ReadsPlainBytes(*this) && ByteLayout(targetDepth_)) {
    return output != nullptr ? byteRows_->encode(output, row, count) : byteRows_->measure(row, count);
  }
  return EncodeAtDepth(output, targetDepth_, count,
                       [this, row](uint32_t x) { return ReadRaw(row, x); });
}

// Each frame is walked twice, once to measure and once to encode, so that its encoded
// data is one allocation of exactly the right size.
bool ImageConverter::EncodeFrames(int force) {
  bool encodedAny = false;
  for (uint32_t f = 0; f < frames_.Count(); ++f) {
    FrameEntry& entry = frames_.Entry(f);
    BitmapFrame& frame = *entry.frame;
    // Encoded data is no longer rows, and data shorter than its rows cannot be read.
    const uint64_t rowBytes = BytesPerRow(frame.width, sourceAlpha_, currentDepth_);
    if ((frame.flags & FrameEncoded) != 0 || rowBytes * frame.height > entry.dataSize) continue;
    const uint8_t* rows = frame.data.get();
    if (AdoptRowEncoding(entry, force)) {
      encodedAny = true;
      continue;
    }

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
    ReplaceWithEncoding(frame, std::move(encoded));
    frame.flags |= FrameEncoded;
    entry.dataSize = size;
    encodedAny = true;
  }
  return encodedAny;
}

void ImageConverter::ReplaceWithEncoding(BitmapFrame& frame, FrameData encoded) {
  // Should keeping the rows fail for want of memory, the exception leaves them, and
  // everything else about the frame, as they were.
  if (keepReplacedRows_) replacedRows_.push_back(std::move(frame.data));
  frame.data = std::move(encoded);
}

// ---- Rows encoded as they are converted ------------------------------------------

void ImageConverter::BeginEncodingRows(const BitmapFrame& frame, uint32_t rowBytes) {
  rowEncoding_ = RowEncoding();
  // Only rows of one byte per pixel. Their encoding takes at most a header per 128
  // literals and one more per row beyond the pixels: a repeat packet covers three
  // pixels or more with two bytes, and a literal span before it adds one header.
  const uint64_t width = frame.width;
  const uint64_t bound = frame.height * (width + (width + MaxLiteralItems - 1) / MaxLiteralItems + 1);
  if (!convertWhileReading_ || !ByteLayout(targetDepth_) || rowBytes != frame.width || bound == 0 ||
      bound > UINT32_MAX) {
    return;
  }
  // Reserved, not touched: only the pages the encoding fills ever hold memory.
  rowEncoding_.data = AllocateFrameData(bound);
  if (rowEncoding_.data == nullptr) return;
  rowEncoding_.capacity = bound;
  rowEncoding_.frame = &frame;
}

void ImageConverter::EncodeConvertedRow(const uint8_t* row, uint32_t y) {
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

bool ImageConverter::AdoptRowEncoding(FrameEntry& entry, int force) {
  BitmapFrame& frame = *entry.frame;
  if (rowEncoding_.frame != &frame) return false;
  RowEncoding encoding = std::move(rowEncoding_);
  rowEncoding_ = RowEncoding();
  // The rows must read back now as the bytes that were encoded: one byte per pixel.
  if (encoding.rows != frame.height || !PixelAccess::ReadsPlainBytes(*this) ||
      !ByteLayout(targetDepth_) || BytesPerRow(frame.width, sourceAlpha_, currentDepth_) != frame.width) {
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
