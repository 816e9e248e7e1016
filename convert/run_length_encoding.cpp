#include "convert/run_length_encoding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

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

bool UsesBytePackets(int32_t targetDepth) { return targetDepth != 16 && targetDepth != 24 && targetDepth != 32; }

uint32_t EncodeRawRow(uint8_t* output, int32_t targetDepth, const uint8_t* row, uint32_t count,
                      const ColourMapper& mapper, RawValueReader read) {
  return EncodeAtDepth(output, targetDepth, count, [&mapper, read, row](uint32_t x) { return read(mapper, row, x); });
}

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

}  // namespace zad
