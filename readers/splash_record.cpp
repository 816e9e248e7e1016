/*
 * Splits stored bytes into header fields and frame data, and expands the data into one byte per
 * pixel. DecodeIndices needs the fields of the record filled first. It follows its place in the
 * data with one position, which after the last row tells both whether anything is left over and
 * where the record's data is cut. Lengths are compared with what is left before bytes are read, so
 * damage ends in an error text and false.
 */
#include "readers/splash_record.h"

#include <algorithm>

#include "convert/bitmap_frame.h"
#include "convert/system_palette.h"
#include "io/byte_order.h"

namespace zad::readers {
namespace {

// A packet header keeps its count less one in seven bits, so 0x7F gives the longest packet.
constexpr uint32_t MaxPacketPixels = 128;

std::string Position(uint32_t x, uint32_t y) {
  return "row " + std::to_string(y) + ", column " + std::to_string(x);
}

// Decodes the packets of one row into out[0..width); pos advances over the data.
bool DecodeRow(const std::vector<uint8_t>& data, size_t& pos, uint32_t y, uint32_t width, uint8_t* out,
               std::string& error) {
  uint32_t x = 0;
  while (x < width) {
    if (pos >= data.size()) {
      error = "truncated: the data ends inside " + Position(x, y);
      return false;
    }
    const uint8_t header = data[pos++];
    const bool literal = (header & 0x80) != 0;
    // Header 0x83 starts a literal packet of 4 pixels with 4 bytes behind it; 0x03 repeats the one
    // byte behind it 4 times.
    const uint32_t count = (header & 0x7F) + 1u;
    // The loop keeps x below width, so the difference is at least 1. At column 6 of 8 a packet of
    // 3 is refused.
    if (count > width - x) {
      error = "a packet of " + std::to_string(count) + " pixels at " + Position(x, y) +
              " overruns the row of " + std::to_string(width);
      return false;
    }
    const size_t items = literal ? count : 1;
    // pos is at most the size here, because the header byte was there to be read, so the unsigned
    // difference cannot wrap.
    if (data.size() - pos < items) {
      error = "truncated: the data ends inside the packet at " + Position(x, y);
      return false;
    }
    if (literal) {
      std::copy(data.begin() + static_cast<std::ptrdiff_t>(pos),
                data.begin() + static_cast<std::ptrdiff_t>(pos + count), out + x);
    } else {
      std::fill(out + x, out + x + count, data[pos]);
    }
    pos += items;
    x += count;
  }
  return true;
}

bool CheckIndices(const std::vector<uint8_t>& indices, uint32_t width, std::string& error) {
  // The position in the message comes from dividing by width, so the caller must rule out a width
  // of 0.
  for (size_t i = 0; i < indices.size(); ++i) {
    const uint8_t v = indices[i];
    if (v >= SystemPaletteCount && v != TransparentIndex) {
      error = "index " + std::to_string(v) + " at " +
              Position(static_cast<uint32_t>(i % width), static_cast<uint32_t>(i / width)) +
              " lies beyond the 248-colour palette";
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseRecord(const std::vector<uint8_t>& bytes, SplashRecord& record, std::string& error) {
  if (bytes.size() < RecordHeaderBytes) {
    error = "truncated: " + std::to_string(bytes.size()) + " bytes, shorter than the 10-byte header";
    return false;
  }
  // The fields lie packed and low byte first: width at byte 2, height at 4, the transparent value
  // at 6 to 9.
  record.flags = bytes[0];
  record.bitsPerPixel = bytes[1];
  record.width = ReadLe16(&bytes[2]);
  record.height = ReadLe16(&bytes[4]);
  record.transparentValue = ReadLe32(&bytes[6]);
  record.data.assign(bytes.begin() + RecordHeaderBytes, bytes.end());
  return true;
}

bool DecodeIndices(SplashRecord& record, bool zeroPaddingAllowed, std::vector<uint8_t>& indices,
                   std::string& error) {
  if (record.bitsPerPixel != 8) {
    error = "declares " + std::to_string(record.bitsPerPixel) + " bits per pixel; only 8 is read";
    return false;
  }
  const uint32_t width = record.width;
  const uint32_t height = record.height;
  const uint64_t pixels = uint64_t{width} * height;
  const bool encoded = (record.flags & FrameEncoded) != 0;
  size_t pos = 0;
  if (!encoded) {
    if (record.data.size() < pixels) {
      error = "truncated: " + std::to_string(record.data.size()) + " bytes of unencoded pixels, where " +
              std::to_string(width) + " x " + std::to_string(height) + " needs " + std::to_string(pixels);
      return false;
    }
    indices.assign(record.data.begin(), record.data.begin() + static_cast<std::ptrdiff_t>(pixels));
    pos = pixels;
  } else {
    // Every row takes at least one 2-byte packet per 128 pixels: a header that
    // declares more than the data can hold is refused before anything is allocated.
    const uint64_t leastBytes = width == 0 ? 0 : uint64_t{height} * ((width + MaxPacketPixels - 1) / MaxPacketPixels) * 2;
    // A row of 300 pixels needs (300 + 127) / 128 = 3 packets, so 300 x 2 cannot take fewer than 2
    // x 3 x 2 = 12 bytes.
    if (leastBytes > record.data.size()) {
      error = "truncated: " + std::to_string(record.data.size()) + " bytes of data cannot hold " +
              std::to_string(width) + " x " + std::to_string(height) + " pixels";
      return false;
    }
    indices.assign(pixels, 0);
    for (uint32_t y = 0; y < height && width > 0; ++y) {
      if (!DecodeRow(record.data, pos, y, width, indices.data() + uint64_t{y} * width, error)) return false;
    }
  }
  const bool restIsZero = std::all_of(record.data.begin() + static_cast<std::ptrdiff_t>(pos),
                                      record.data.end(), [](uint8_t b) { return b == 0; });
  if (pos != record.data.size() && !(zeroPaddingAllowed && restIsZero)) {
    const size_t extra = record.data.size() - pos;
    error = std::to_string(extra) + (extra == 1 ? " byte of data follows" : " bytes of data follow") + " the last row";
    return false;
  }
  if (width != 0 && !CheckIndices(indices, width, error)) return false;
  // Cuts off the zero padding, so a record from an Intel HEX file keeps the same data as one from
  // a binary file.
  record.data.resize(pos);
  return true;
}

}  // namespace zad::readers
