// Writes PNG and JPEG seed images, made with the tests' fixture writers, into
// <folder>/png and <folder>/jpeg: png_fuzzer's seeds (every PNG colour type and bit
// depth, interlaced and keyed images, extra chunks); baseline, subsampled, progressive,
// separate-scan, restart-interval, greyscale, RGB, CMYK and arithmetic-coded JPEG
// streams. They seed the decoder targets and, through make_run_seeds.sh, the whole-run
// target.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/png_seed_images.h"
#include "fuzz/seed_folder.h"
#include "support/jpeg_writer.h"

namespace {

using zadtest::JpegOptions;
using zadtest::JpegSpace;

void JpegSeeds(zadfuzz::SeedFolder& folder) {
  const auto rgb = zadtest::PatternSamples(16, 16, 3);
  const struct {
    const char* name;
    JpegOptions options;
  } seeds[] = {
      {"baseline", {}},
      {"h2v1", {JpegSpace::YCbCr, false, 2, 1}},
      {"h2v2", {JpegSpace::YCbCr, false, 2, 2}},
      {"progressive", {JpegSpace::YCbCr, false, 2, 2, true}},
      {"separate-scans", {JpegSpace::YCbCr, false, 1, 1, false, true}},
      {"restart", {JpegSpace::YCbCr, false, 2, 2, false, false, 1}},
      {"arithmetic", {JpegSpace::YCbCr, false, 1, 1, false, false, 0, true}},
      {"rgb", {JpegSpace::Rgb}},
  };
  for (const auto& seed : seeds) {
    folder.Write(std::string("jpeg/") + seed.name + ".jpg", zadtest::WriteJpeg(16, 16, rgb, seed.options));
  }
  folder.Write("jpeg/grey.jpg", zadtest::WriteJpeg(16, 8, zadtest::PatternSamples(16, 8, 1), {JpegSpace::Grey}));
  folder.Write("jpeg/cmyk.jpg", zadtest::WriteJpeg(8, 8, zadtest::PatternSamples(8, 8, 4), {JpegSpace::Cmyk}));
  folder.Write("jpeg/tables.jpg", zadtest::WriteJpegTables());
  // Coefficients beyond the decoder's memory budget: the decoder keeps them in store files.
  JpegOptions progressive444 = {JpegSpace::YCbCr, false, 1, 1, true};
  folder.Write("jpeg/progressive-stores.jpg",
               zadtest::WriteJpeg(160, 120, zadtest::PatternSamples(160, 120, 3), progressive444));
  folder.Write("jpeg/arithmetic-progressive.jpg",
               zadtest::WriteJpeg(16, 16, rgb, {JpegSpace::YCbCr, false, 2, 2, true, false, 0, true}));
  std::vector<uint8_t> truncated = zadtest::WriteJpeg(32, 32, zadtest::PatternSamples(32, 32, 3), {});
  truncated.resize(truncated.size() * 2 / 3);
  folder.Write("jpeg/truncated.jpg", truncated);
}

}  // namespace

int main(int argc, char** argv) {
  zadfuzz::SeedFolder folder(argc, argv);
  if (!folder.Ready()) return folder.Status();
  for (const auto& [name, bytes] : zadfuzz::PngSeedImages()) folder.Write("png/" + name, bytes);
  JpegSeeds(folder);
  return folder.Finish();
}
