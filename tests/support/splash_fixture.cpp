/*
 * Makes repeatable test bitmaps, run-length encodes them and writes them through the library's
 * output writers. WriteSplash puts the encoded rows into a BitmapFrame, from which WriteOutput
 * produces the form chosen by kind.
 */
#include "support/splash_fixture.h"

#include <algorithm>

#include "convert/bitmap_frame.h"
#include "convert/run_length_encoding.h"
#include "exports/output_stream.h"
#include "exports/output_writers.h"

namespace zadtest {

IndexBitmap PatternBitmap(uint16_t width, uint16_t height, uint32_t seed) {
  IndexBitmap bitmap{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  // Unsigned arithmetic wraps, so the same size and seed give the same bitmap everywhere.
  uint32_t state = seed * 2654435761u + 1;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      // The later rules override the earlier ones. With width 30 and seed 1, row 2 has 2 * 7 + 1 =
      // 15 in columns 0 to 9, except that columns 0 and 5 become 247.
      uint8_t value = static_cast<uint8_t>((state >> 16) % 248);
      if (x < width / 3u) value = static_cast<uint8_t>((y * 7 + seed) % 248);  // a long run
      if (x % 5 == 0 && x < width / 2u) value = 247;
      if (y % 4 == 1 && x >= width / 2u && x < width / 2u + 9) value = 255;  // transparent
      bitmap.indices[static_cast<size_t>(y) * width + x] = value;
    }
  }
  return bitmap;
}

std::vector<uint8_t> EncodeBitmap(const IndexBitmap& bitmap) {
  std::vector<uint8_t> encoded;
  std::vector<uint32_t> row(bitmap.width);
  for (uint32_t y = 0; y < bitmap.height; ++y) {
    const uint8_t* source = bitmap.indices.data() + static_cast<size_t>(y) * bitmap.width;
    std::copy(source, source + bitmap.width, row.begin());
    // The first call has no destination and serves for its byte count, by which encoded grows
    // before the second call writes. Encoding each row by itself keeps runs from crossing row
    // ends.
    const uint32_t bytes = zad::EncodeValues(nullptr, 8, row.data(), bitmap.width);
    const size_t at = encoded.size();
    encoded.resize(at + bytes);
    zad::EncodeValues(encoded.data() + at, 8, row.data(), bitmap.width);
  }
  return encoded;
}

bool WriteSplash(const std::string& path, int kind, const IndexBitmap& bitmap) {
  const std::vector<uint8_t> encoded = EncodeBitmap(bitmap);
  zad::BitmapFrame frame;
  // A single index 255 is enough to mark the whole frame transparent.
  const bool transparent = std::find(bitmap.indices.begin(), bitmap.indices.end(), 255) != bitmap.indices.end();
  frame.flags = static_cast<uint8_t>(zad::FrameEncoded | (transparent ? zad::FrameTransparent : 0));
  frame.bitsPerPixel = 8;
  frame.width = bitmap.width;
  frame.height = bitmap.height;
  frame.data = zad::AllocateFrameData(encoded.size() + 1);
  std::copy(encoded.begin(), encoded.end(), frame.data.get());
  zad::OutputStream out;
  const auto mode = kind == OutputSource ? zad::OutputStream::AppendText : zad::OutputStream::ReplaceBinary;
  if (!out.Open(path.c_str(), mode)) return false;
  const bool written =
      zad::WriteOutput(out, kind, frame, static_cast<uint32_t>(encoded.size()), zad::BitsPerPix);
  // Close stands first so that it also runs after a failed write; its own failure counts too.
  return out.Close() && written;
}

}  // namespace zadtest
