// Writes a seed corpus for bmp_fuzzer into the folder given as the argument: every
// header size, depth and row order, bit fields of several layouts, run-length codes,
// short and oversized colour tables.
#include <string>
#include <utility>
#include <vector>

#include "fuzz/seed_folder.h"
#include "support/bmp_writer.h"

using zadtest::BmpSpec;
using zadtest::PatternedBmpSpec;

// Specs are gathered under bare names first and built in one loop at the end, so nothing is
// written unless the folder was ready; Finish gives the exit status.
int main(int argc, char** argv) {
  zadfuzz::SeedFolder folder(argc, argv);
  if (!folder.Ready()) return folder.Status();
  std::vector<std::pair<std::string, BmpSpec>> seeds;
  for (uint32_t header : {12u, 40u, 108u, 124u}) {
    for (uint16_t bits : {1, 2, 4, 8, 16, 24, 32}) {
      const std::string name = "h" + std::to_string(header) + "-b" + std::to_string(bits);
      seeds.emplace_back(name, PatternedBmpSpec(5, 3, bits, header));
      // A negative height marks rows stored top down. The 12-byte header keeps its height as an
      // unsigned 16-bit value, so it cannot state one.
      if (header != 12) seeds.emplace_back(name + "-topdown", PatternedBmpSpec(3, -2, bits, header));
    }
  }
  BmpSpec fields565 = PatternedBmpSpec(3, 2, 16);
  fields565.compression = 3;
  fields565.masks = {0xF800, 0x07E0, 0x001F};
  seeds.emplace_back("b16-bitfields", fields565);
  BmpSpec fields32 = PatternedBmpSpec(2, 2, 32);
  fields32.compression = 3;
  fields32.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
  seeds.emplace_back("b32-bitfields", fields32);
  BmpSpec fewColours = PatternedBmpSpec(4, 2, 4);
  fewColours.table.resize(3);
  fewColours.colourUsed = 3;
  seeds.emplace_back("b4-three-colours", fewColours);
  BmpSpec manyColours = PatternedBmpSpec(2, 2, 8);
  // Eight bits address at most 256 entries, so the last 44 can never be named by a pixel.
  manyColours.table.resize(300);
  manyColours.colourUsed = 300;
  seeds.emplace_back("b8-300-colours", manyColours);

  // Run-length encoded: each kind of code once.
  namespace rle = zadtest::rle;
  BmpSpec rle8 = PatternedBmpSpec(5, 3, 8);
  rle8.compression = 1;
  // The run and the literals make six pixels in a row of five, so the last falls past the row's
  // end. The delta then moves from row 1, column 0 to row 2, column 1.
  rle8.codes = rle::Codes({rle::Run(3, 1), rle::Absolute(3, {4, 5, 6}), rle::EndOfLine(), rle::Delta(1, 1),
                           rle::Run(2, 7), rle::EndOfBitmap()});
  seeds.emplace_back("b8-rle", rle8);
  BmpSpec rle4 = PatternedBmpSpec(5, 3, 4);
  rle4.compression = 2;
  // Counts are pixels, not bytes: 0x12 alternates as 1, 2, 1, 2, 1, and three literals fill a byte
  // and a half. The final run takes the high nibble of 0x06, index 0.
  rle4.codes = rle::Codes({rle::Run(5, 0x12), rle::EndOfLine(), rle::Absolute(3, {0x34, 0x50}), rle::Delta(1, 0),
                           rle::Run(1, 6), rle::EndOfBitmap()});
  seeds.emplace_back("b4-rle", rle4);
  BmpSpec masks4444 = PatternedBmpSpec(3, 2, 16);
  masks4444.compression = 6;
  // The fourth mask is alpha, which compression 6 adds to the three colour masks.
  masks4444.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
  seeds.emplace_back("b16-bitfields-4444", masks4444);
  BmpSpec masks101010 = PatternedBmpSpec(2, 2, 32, 108);
  masks101010.compression = 3;
  masks101010.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
  seeds.emplace_back("b32-bitfields-101010", masks101010);

  for (const auto& [name, spec] : seeds) folder.Write(name + ".bmp", zadtest::BuildBmp(spec));
  return folder.Finish();
}
