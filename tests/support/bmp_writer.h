// Builds bitmap files for tests: every header size, depth and colour-table size, either
// row order, any compression value, colour masks, run-length codes; short files are
// made by cutting the bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zadtest {

struct BmpColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

inline bool operator==(const BmpColour& a, const BmpColour& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

inline std::ostream& operator<<(std::ostream& out, const BmpColour& c) {
  return out << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ")";
}

// What a test bitmap holds. Rows are given top row first in the file's own pixel layout
// (blue, green, red for 24 bits; blue, green, red, reserved for 32) without padding
// (BmpRowBytes long); the writer pads each to a multiple of 4 bytes and stores them
// bottom row first, or top row first when height is negative.
struct BmpSpec {
  uint32_t headerSize = 40;  // 12 writes the OS/2 form; 108 and 124 add filled extra fields
  int32_t width = 1;         // a 12-byte header keeps the low 16 bits
  int32_t height = 1;
  uint16_t planes = 1;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t colourUsed = 0;               // the colours-used field as written
  std::vector<uint32_t> masks;           // after a 40-byte header, or in a longer one
                                         // (red, green, blue and perhaps alpha)
  std::vector<BmpColour> table;          // 3 bytes an entry with a 12-byte header, else 4
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint8_t> codes;            // when not empty, written instead of the rows
  uint8_t padByte = 0;                   // the value of every row padding byte
  std::optional<uint32_t> pixelOffset;   // default: right after the table
};

std::vector<uint8_t> BuildBmp(const BmpSpec& spec);
// A 24-bit bitmap of samples red first, top row first (three a pixel, width x |height|);
// a negative height makes it top-down.
BmpSpec Bmp24Spec(int32_t width, int32_t height, const std::vector<uint8_t>& rgb);
// A bitmap of any header size and depth whose rows hold a fixed pattern of bytes (as
// pixels, indices or packed indices), with a full colour table at 8 bits or fewer.
BmpSpec PatternedBmpSpec(int32_t width, int32_t height, uint16_t bitCount, uint32_t headerSize = 40);
// The headers alone of a bitmap claiming width x |height| pixels at bitCount (with a
// two-entry colour table at 8 bits or fewer): its rows are all missing, so that reading
// it costs only the frame's untouched pages.
std::vector<uint8_t> BmpClaiming(int32_t width, int32_t height, uint16_t bitCount);
void WriteBmp(const std::string& path, const BmpSpec& spec);

// Bytes of one unpadded file row.
size_t BmpRowBytes(int32_t width, int bitCount);

// Run-length codes, as RLE8 and RLE4 files hold them.
namespace rle {
// count pixels of value (RLE8) or of its two nibbles in turn (RLE4).
std::vector<uint8_t> Run(uint8_t count, uint8_t value);
// Absolute pixels as the file holds them (one a byte, or two a byte for RLE4), padded
// to 16 bits; count is the number of pixels.
std::vector<uint8_t> Absolute(uint8_t count, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> EndOfLine();
std::vector<uint8_t> EndOfBitmap();
std::vector<uint8_t> Delta(uint8_t right, uint8_t up);
// The codes one after another.
std::vector<uint8_t> Codes(std::initializer_list<std::vector<uint8_t>> parts);
}  // namespace rle

}  // namespace zadtest
