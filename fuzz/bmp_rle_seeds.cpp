// Writes a seed corpus for bmp_rle_fuzzer into the folder given as the argument: the
// three choice bytes (width - 1, height - 1, RLE4 in bit 0) and code streams with each
// kind of code: encoded and absolute runs, ends of line, deltas, an end of bitmap, runs
// past a row's end and codes past the last row.
#include <string>
#include <utility>
#include <vector>

#include "fuzz/seed_folder.h"
#include "support/bmp_writer.h"

namespace {

namespace rle = zadtest::rle;

std::vector<uint8_t> Seed(uint8_t width, uint8_t height, bool fourBits, const std::vector<uint8_t>& codes) {
  std::vector<uint8_t> seed = {static_cast<uint8_t>(width - 1), static_cast<uint8_t>(height - 1),
                               static_cast<uint8_t>(fourBits ? 1 : 0)};
  seed.insert(seed.end(), codes.begin(), codes.end());
  return seed;
}

}  // namespace

int main(int argc, char** argv) {
  zadfuzz::SeedFolder folder(argc, argv);
  if (!folder.Ready()) return folder.Status();
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> codes = {
      {"runs", rle::Codes({rle::Run(4, 1), rle::EndOfLine(), rle::Run(2, 0x23), rle::Run(2, 3), rle::EndOfLine(),
                           rle::EndOfBitmap()})},
      {"absolute", rle::Codes({rle::Absolute(3, {5, 6, 7}), rle::Run(1, 8), rle::EndOfLine(),
                               rle::Absolute(4, {0x12, 0x34, 0x56, 0x78}), rle::EndOfBitmap()})},
      {"delta", rle::Codes({rle::Run(1, 1), rle::Delta(2, 1), rle::Run(1, 2), rle::Delta(0, 1), rle::Run(3, 4),
                            rle::EndOfBitmap()})},
      {"past-the-row", rle::Codes({rle::Run(200, 9), rle::Absolute(5, {1, 2, 3, 4, 5}), rle::EndOfLine(),
                                   rle::Run(1, 3)})},
      {"past-the-last-row", rle::Codes({rle::Run(4, 1), rle::Delta(0, 9), rle::Run(4, 2), rle::EndOfLine(),
                                        rle::EndOfLine(), rle::Run(4, 3)})},
      {"cut", rle::Codes({rle::Run(4, 1), rle::EndOfLine(), {0, 9, 1, 2}})},
  };
  for (const auto& [name, stream] : codes) {
    folder.Write("rle8-" + name, Seed(4, 3, false, stream));
    folder.Write("rle4-" + name, Seed(5, 3, true, stream));
    folder.Write("rle8-wide-" + name, Seed(37, 11, false, stream));
  }
  return folder.Finish();
}
