// Writes a seed corpus for png_fuzzer into the folder given as the argument: every
// colour type and bit depth, plain and interlaced, with palettes, tRNS keys, skipped
// ancillary chunks and image data spread over several IDAT chunks.
#include "fuzz/png_seed_images.h"
#include "fuzz/seed_folder.h"

int main(int argc, char** argv) {
  zadfuzz::SeedFolder folder(argc, argv);
  if (!folder.Ready()) return folder.Status();
  for (const auto& [name, bytes] : zadfuzz::PngSeedImages()) folder.Write(name, bytes);
  return folder.Finish();
}
