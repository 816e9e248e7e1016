// Splash bitmaps built from palette indices and written by the library's own output
// writers: the files that the zadsplash show command must read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zadtest {

struct IndexBitmap {
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint8_t> indices;  // row by row from the top
};

// A bitmap whose rows mix long runs, short runs and single pixels, with a transparent
// (255) patch and the last palette index 247; seed varies the pattern.
IndexBitmap PatternBitmap(uint16_t width, uint16_t height, uint32_t seed);

// The bitmap's run-length encoding, row by row.
std::vector<uint8_t> EncodeBitmap(const IndexBitmap& bitmap);

// Writes the encoded bitmap as kind (OutputSource appends), as a conversion run does;
// false when the file could not be written.
bool WriteSplash(const std::string& path, int kind, const IndexBitmap& bitmap);

}  // namespace zadtest
