// Reads a palette PNG back into its indices, palette and transparency, without any
// transformation, so that tests can check a preview pixel by pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zadtest {

struct PalettePng {
  bool valid = false;  // false when the file is not a readable 8-bit palette PNG
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> indices;  // row by row from the top
  std::vector<uint8_t> palette;  // red, green, blue per entry
  std::vector<uint8_t> alpha;    // the tRNS entries, empty without the chunk
};

PalettePng ReadPalettePng(const std::string& path);

}  // namespace zadtest
