/*
 * Turns a BmpSpec into the bytes of a bitmap file, writing its fields as given, without checking
 * that they agree, so that a test can also describe a file that contradicts itself. BuildBmp
 * gathers the info header, masks and colour table in one buffer and the pixel data in another,
 * because the file header in front of them states sizes that depend on both. The functions that
 * return a BmpSpec only fill one in for BuildBmp or WriteBmp. The rle functions return the code
 * bytes that a test joins and puts in the spec's codes.
 */
#include "support/bmp_writer.h"

#include <algorithm>

#include "io/byte_order.h"
#include "support/temp_dir.h"

namespace zadtest {

namespace {

void PutInfoHeader(std::vector<uint8_t>& out, const BmpSpec& spec) {
  zad::AppendLe32(out, spec.headerSize);
  // The short form ends after four 16-bit fields: 4 + 4 * 2 = 12 bytes. A height of -10 is stored
  // as 0xFFF6.
  if (spec.headerSize == 12) {
    zad::AppendLe16(out, static_cast<uint32_t>(spec.width) & 0xFFFF);
    zad::AppendLe16(out, static_cast<uint32_t>(spec.height) & 0xFFFF);
    zad::AppendLe16(out, spec.planes);
    zad::AppendLe16(out, spec.bitCount);
    return;
  }
  // The size field already written counts as part of the header, so the start lies 4 bytes back. A
  // 40-byte header is then complete after the fixed fields, and the filling loop below adds
  // nothing.
  const size_t start = out.size() - 4;
  zad::AppendLe32(out, static_cast<uint32_t>(spec.width));
  zad::AppendLe32(out, static_cast<uint32_t>(spec.height));
  zad::AppendLe16(out, spec.planes);
  zad::AppendLe16(out, spec.bitCount);
  zad::AppendLe32(out, spec.compression);
  zad::AppendLe32(out, 0);     // image size
  zad::AppendLe32(out, 2835);  // 72 dots per inch, both ways
  zad::AppendLe32(out, 2835);
  zad::AppendLe32(out, spec.colourUsed);
  zad::AppendLe32(out, 0);  // important colours
  // The longer headers hold the masks themselves, as their first extra fields.
  if (spec.headerSize >= 108) {
    // Four masks bring the header to 56 bytes, and filler makes up the rest. With only three, the
    // alpha mask's place is filled with 0xA5 bytes too.
    for (uint32_t mask : spec.masks) zad::AppendLe32(out, mask);
  }
  // The other fields of the longer headers hold something other than zero, so that a
  // reader who takes them for pixels or colours shows it.
  while (out.size() - start < spec.headerSize) out.push_back(0xA5);
}

}  // namespace

// Rounds up to whole bytes: 5 pixels of 4 bits take (20 + 7) / 8 = 3 bytes. The width must not be
// negative, since the cast would make it huge.
size_t BmpRowBytes(int32_t width, int bitCount) {
  return (static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 7) / 8;
}

BmpSpec Bmp24Spec(int32_t width, int32_t height, const std::vector<uint8_t>& rgb) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  const size_t pixels = static_cast<size_t>(width < 0 ? -width : width);
  const size_t rows = static_cast<size_t>(height < 0 ? -height : height);
  for (size_t y = 0; y < rows; ++y) {
    std::vector<uint8_t> row;
    for (size_t x = 0; x < pixels; ++x) {
      // rgb must hold 3 * |width| * |height| bytes; nothing checks its length.
      const uint8_t* p = &rgb[3 * (y * pixels + x)];
      row.insert(row.end(), {p[2], p[1], p[0]});
    }
    spec.rows.push_back(row);
  }
  return spec;
}

BmpSpec PatternedBmpSpec(int32_t width, int32_t height, uint16_t bitCount, uint32_t headerSize) {
  BmpSpec spec;
  spec.headerSize = headerSize;
  spec.width = width;
  spec.height = height;
  spec.bitCount = bitCount;
  const size_t rowBytes = BmpRowBytes(width, bitCount);
  for (int32_t y = 0; y < (height < 0 ? -height : height); ++y) {
    std::vector<uint8_t> row(rowBytes);
    // The sum is kept modulo 256: byte 3 of row 2 is 74 + 33 + 5 = 112. Neighbouring bytes differ
    // by 11 and neighbouring rows by 37, so a shifted byte or a swapped row shows.
    for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(37 * y + 11 * i + 5);
    spec.rows.push_back(row);
  }
  if (bitCount <= 8) {
    // The table has an entry for every value that bitCount bits can hold, because the byte pattern
    // may produce any index.
    for (int i = 0; i < (1 << bitCount); ++i) {
      spec.table.push_back({static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)});
    }
  }
  return spec;
}

std::vector<uint8_t> BmpClaiming(int32_t width, int32_t height, uint16_t bitCount) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bitCount = bitCount;
  // At 8 bits the result is 14 + 40 + 2 * 4 = 62 bytes long.
  if (bitCount <= 8) spec.table = {{0, 0, 0}, {255, 255, 255}};
  return BuildBmp(spec);
}

std::vector<uint8_t> BuildBmp(const BmpSpec& spec) {
  std::vector<uint8_t> info;
  PutInfoHeader(info, spec);
  // Headers of 108 bytes or more already hold the masks; a second copy here would be read as
  // colours.
  if (spec.headerSize < 108) {
    for (uint32_t mask : spec.masks) zad::AppendLe32(info, mask);
  }
  for (const BmpColour& colour : spec.table) {
    info.push_back(colour.blue);
    info.push_back(colour.green);
    info.push_back(colour.red);
    if (spec.headerSize != 12) info.push_back(0);
  }

  std::vector<uint8_t> pixels = spec.codes;
  // Codes take the place of the rows, so with codes present no row is written.
  const size_t count = spec.codes.empty() ? spec.rows.size() : 0;
  for (size_t i = 0; i < count; ++i) {
    // Bottom-up files store the last row given first.
    const std::vector<uint8_t>& row = spec.rows[spec.height < 0 ? i : count - 1 - i];
    pixels.insert(pixels.end(), row.begin(), row.end());
    // A row of 6 bytes gets 2 padding bytes, and one of 8 gets none.
    for (size_t n = row.size(); n % 4 != 0; ++n) pixels.push_back(spec.padByte);
  }

  const uint32_t offset = spec.pixelOffset.value_or(static_cast<uint32_t>(14 + info.size()));
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  zad::AppendLe32(out, static_cast<uint32_t>(14 + info.size() + pixels.size()));
  zad::AppendLe32(out, 0);  // reserved
  zad::AppendLe32(out, offset);
  out.insert(out.end(), info.begin(), info.end());
  // An offset beyond the headers leaves a gap of zeros. A smaller one is still written in the file
  // header, but the maximum keeps the resize from cutting the headers off.
  out.resize(std::max<size_t>(out.size(), offset), 0);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

void WriteBmp(const std::string& path, const BmpSpec& spec) { WriteFileBytes(path, BuildBmp(spec)); }

namespace rle {

std::vector<uint8_t> Run(uint8_t count, uint8_t value) { return {count, value}; }

std::vector<uint8_t> Absolute(uint8_t count, const std::vector<uint8_t>& bytes) {
  // In the file a zero followed by 0, 1 or 2 is one of the codes below, so count must be at least
  // 3 to mean absolute pixels. Three RLE8 pixels take 6 bytes: 0, 3, the pixels and one zero.
  std::vector<uint8_t> code = {0, count};
  code.insert(code.end(), bytes.begin(), bytes.end());
  if (bytes.size() % 2 != 0) code.push_back(0);
  return code;
}

std::vector<uint8_t> EndOfLine() { return {0, 0}; }
std::vector<uint8_t> EndOfBitmap() { return {0, 1}; }
std::vector<uint8_t> Delta(uint8_t right, uint8_t up) { return {0, 2, right, up}; }

std::vector<uint8_t> Codes(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> codes;
  for (const std::vector<uint8_t>& part : parts) codes.insert(codes.end(), part.begin(), part.end());
  return codes;
}

}  // namespace rle

}  // namespace zadtest
