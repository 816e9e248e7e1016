// The run-length packet format of encoded frame data. A row is a sequence of repeat
// packets (a header h without the literal flag, then one item standing for h + 1 equal
// pixels) and literal packets (a header with the flag, then (h & ~flag) + 1 items).
// Header and item sizes follow the target depth: byte header and byte item up to 8 bits,
// byte header and 3-byte item at 24, 16-bit header and item at 16, 32-bit at 32.
// No packet spans two rows; encoded rows lie back to back with nothing between them.
#pragma once

#include <cstdint>

#include "convert/simd/simd_level.h"

namespace zad {

// Packets never hold more than this many literal items, at every depth.
constexpr uint32_t MaxLiteralItems = 128;
// Longest repeat packet with a byte header, and with a 16- or 32-bit header.
constexpr uint32_t MaxRepeatByteHeader = 128;
constexpr uint32_t MaxRepeatWordHeader = 32000;
constexpr uint32_t LiteralFlagByte = 0x80;
constexpr uint32_t LiteralFlagWord = 0x8000;
// Only runs of at least this many equal pixels become repeat packets.
constexpr uint32_t MinRepeat = 3;

class ColourMapper;

// Whether a target depth uses byte headers and byte items (every depth but 16, 24, 32).
bool UsesBytePackets(int32_t targetDepth);

// Encodes (or, with output null, measures) count pixels of a row in the packet format of
// targetDepth, each pixel's raw value read by read (a colour mapper's ReadRaw slot).
using RawValueReader = uint32_t (*)(const ColourMapper& mapper, const uint8_t* row, uint32_t x);
uint32_t EncodeRawRow(uint8_t* output, int32_t targetDepth, const uint8_t* row, uint32_t count,
                      const ColourMapper& mapper, RawValueReader read);

// Encodes count raw pixel values (at most a frame width, 65535) in the packet format of
// targetDepth and returns the bytes of the encoding; with output null it only measures.
// A depth without a layout of its own (anything but 16, 24 and 32) uses byte headers
// and byte items, as the palette depths do.
uint32_t EncodeValues(uint8_t* output, int32_t targetDepth, const uint32_t* values,
                      uint32_t count);

// Rows of count one-byte pixels (the palette depths' layout) encoded, or only measured:
// the bytes of the encoding, at most 2 × count, since every packet holds a pixel or
// more. The same bytes at every level; an encoder takes its pair when it is made.
struct ByteRowEncoding {
  uint32_t (*encode)(uint8_t* output, const uint8_t* row, uint32_t count);
  uint32_t (*measure)(const uint8_t* row, uint32_t count);
};
const ByteRowEncoding& ByteRowEncodingFor(SimdLevel level);

}  // namespace zad
