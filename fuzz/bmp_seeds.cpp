// Writes a seed corpus for bmp_fuzzer into the folder given as the argument: every
// header size, depth and row order, bit fields of several layouts, run-length codes,
// short and oversized colour tables.
#include <string>
#include <utility>
#include <vector>

#include "fuzz/seed_folder.h"
#include "support/bmp_writer.h"

namespace {

using zadtest::BmpSpec;

// Fills rows and colour table with a fixed pattern, so equal arguments give equal seeds. A
// negative height means rows stored top down; its absolute value is the row count.
BmpSpec Seed(uint32_t headerSize, int32_t width, int32_t height, uint16_t bitCount) {
  BmpSpec spec;
  spec.headerSize = headerSize;
  spec.width = width;
  spec.height = height;
  spec.bitCount = bitCount;
  const size_t rowBytes = zadtest::BmpRowBytes(width, bitCount);
  for (int32_t y = 0; y < (height < 0 ? -height : height); ++y) {
    std::vector<uint8_t> row(rowBytes);
    // The cast wraps modulo 256; row 1, byte 2 gives 37 + 22 + 5 = 64.
    for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(37 * y + 11 * i + 5);
    spec.rows.push_back(row);
  }
  if (bitCount <= 8) {
    for (int i = 0; i < (1 << bitCount); ++i) {
      // The second component differs for every i, so no two entries are equal even where i * 7
      // wraps, as at i = 37 (259 becomes 3).
      spec.table.push_back({static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)});
    }
  }
  return spec;
}

}  // namespace

int main(int argc, char** argv) {
  zadfuzz::SeedFolder folder(argc, argv);
  if (!folder.Ready()) return folder.Status();
  std::vector<std::pair<std::string, BmpSpec>> seeds;
  for (uint32_t header : {12u, 40u, 108u, 124u}) {
    for (uint16_t bits : {1, 2, 4, 8, 16, 24, 32}) {
      const std::string name = "h" + std::to_string(header) + "-b" + std::to_string(bits);
      // Five pixels end off a four-byte boundary at every depth but 32, so these rows need
      // padding.
      seeds.emplace_back(name, Seed(header, 5, 3, bits));
      // The 12-byte header holds its height as an unsigned 16-bit number and cannot express a
      // negative one.
      if (header != 12) seeds.emplace_back(name + "-topdown", Seed(header, 3, -2, bits));
    }
  }
  BmpSpec fields565 = Seed(40, 3, 2, 16);
  fields565.compression = 3;
  fields565.masks = {0xF800, 0x07E0, 0x001F};
  seeds.emplace_back("b16-bitfields", fields565);
  BmpSpec fields32 = Seed(40, 2, 2, 32);
  fields32.compression = 3;
  fields32.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
  seeds.emplace_back("b32-bitfields", fields32);
  BmpSpec fewColours = Seed(40, 4, 2, 4);
  // The pixels keep their 4-bit pattern, so some point past the shortened table: the first byte,
  // 5, holds indices 0 and 5.
  fewColours.table.resize(3);
  fewColours.colourUsed = 3;
  seeds.emplace_back("b4-three-colours", fewColours);
  BmpSpec manyColours = Seed(40, 2, 2, 8);
  // Entries 256 to 299 lie beyond what an 8-bit index can reach.
  manyColours.table.resize(300);
  manyColours.colourUsed = 300;
  seeds.emplace_back("b8-300-colours", manyColours);

  // Run-length encoded: each kind of code once.
  namespace rle = zadtest::rle;
  BmpSpec rle8 = Seed(40, 5, 3, 8);
  rle8.compression = 1;
  // The first row gets 3 + 3 = 6 pixels, one more than its width. The delta then moves from the
  // start of row 1 to column 1 of row 2.
  rle8.codes = rle::Codes({rle::Run(3, 1), rle::Absolute(3, {4, 5, 6}), rle::EndOfLine(), rle::Delta(1, 1),
                           rle::Run(2, 7), rle::EndOfBitmap()});
  seeds.emplace_back("b8-rle", rle8);
  BmpSpec rle4 = Seed(40, 5, 3, 4);
  rle4.compression = 2;
  // Run bytes hold two alternating indices: 0x12 over five pixels gives 1, 2, 1, 2, 1. The
  // absolute run's three indices are 3, 4 and 5, leaving the last nibble as filler.
  rle4.codes = rle::Codes({rle::Run(5, 0x12), rle::EndOfLine(), rle::Absolute(3, {0x34, 0x50}), rle::Delta(1, 0),
                           rle::Run(1, 6), rle::EndOfBitmap()});
  seeds.emplace_back("b4-rle", rle4);
  BmpSpec masks4444 = Seed(40, 3, 2, 16);
  masks4444.compression = 6;
  // The fourth mask takes the top four bits, which the three colours leave free.
  masks4444.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
  seeds.emplace_back("b16-bitfields-4444", masks4444);
  // The 108-byte header has mask fields of its own, unlike the 40-byte one. Ten-bit channels are
  // wider than a byte.
  BmpSpec masks101010 = Seed(108, 2, 2, 32);
  masks101010.compression = 3;
  masks101010.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
  seeds.emplace_back("b32-bitfields-101010", masks101010);

  for (const auto& [name, spec] : seeds) folder.Write(name + ".bmp", zadtest::BuildBmp(spec));
  return folder.Finish();
}
