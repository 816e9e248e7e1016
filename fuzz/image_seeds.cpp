// Writes PNG, JPEG, GIF and WebP seed images, made with the tests' fixture writers, into
// <folder>/png, <folder>/jpeg, <folder>/gif and <folder>/webp: png_fuzzer's seeds (every
// PNG colour type and bit depth, interlaced and keyed images, extra chunks); baseline,
// subsampled, progressive, separate-scan, restart-interval, greyscale, RGB, CMYK and
// arithmetic-coded JPEG streams; GIFs with global and local tables, a transparent index,
// interlaced rows, images smaller than and partly outside their screen, cut or
// undecodable data; lossless and lossy WebPs with and without alpha, animations whose
// first frame covers or leaves part of the canvas, cut data. They seed the decoder
// targets and, through make_run_seeds.sh, the whole-run target.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/png_seed_images.h"
#include "fuzz/seed_folder.h"
#include "support/gif_writer.h"
#include "support/jpeg_writer.h"
#include "support/webp_writer.h"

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

zadtest::GifImage GifSeed(uint16_t width, uint16_t height, uint32_t entries) {
  zadtest::GifImage image;
  image.screenWidth = image.width = width;
  image.screenHeight = image.height = height;
  for (uint32_t i = 0; i < entries; ++i) {
    image.globalTable.insert(image.globalTable.end(), {uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 5)});
  }
  for (uint32_t i = 0; i < uint32_t{width} * height; ++i) image.indices.push_back(static_cast<uint8_t>(i * 7 % entries));
  return image;
}

void GifSeeds(zadfuzz::SeedFolder& folder) {
  const zadtest::GifImage plain = GifSeed(16, 12, 16);
  folder.Write("gif/global.gif", zadtest::EncodeGif(plain));
  zadtest::GifImage local = plain;
  local.localTable = GifSeed(1, 1, 4).globalTable;
  for (uint8_t& index : local.indices) index %= 4;
  folder.Write("gif/local.gif", zadtest::EncodeGif(local));
  zadtest::GifImage keyed = plain;
  keyed.transparentIndex = 3;
  keyed.interlaced = true;
  folder.Write("gif/keyed-interlaced.gif", zadtest::EncodeGif(keyed));
  zadtest::GifImage placed = GifSeed(10, 6, 256);
  placed.screenWidth = 16;
  placed.screenHeight = 12;
  placed.left = 9;
  placed.top = 8;
  folder.Write("gif/partly-outside.gif", zadtest::EncodeGif(placed));
  zadtest::GifImage old = GifSeed(5, 3, 2);
  old.gif89 = false;
  folder.Write("gif/gif87a.gif", zadtest::EncodeGif(old));
  folder.Write("gif/no-table.gif", zadtest::DropColourTables(plain, zadtest::EncodeGif(plain)));
  std::vector<uint8_t> cut = zadtest::EncodeGif(GifSeed(64, 32, 256));
  cut.resize(cut.size() * 2 / 3);
  folder.Write("gif/cut.gif", cut);
  folder.Write("gif/bad-code.gif", zadtest::WithImageCodes(old, zadtest::EncodeGif(old), 2, {4, 1, 1, 4, 6}));
  zadtest::GifImage none = plain;
  none.hasImage = false;
  folder.Write("gif/no-image.gif", zadtest::EncodeGif(none));
}

std::vector<uint8_t> WebpSeed(uint32_t width, uint32_t height, zadtest::WebpCoding coding, bool alpha) {
  zadtest::WebpStill still;
  still.picture = zadtest::MakeRgbaPicture(width, height, width * height, alpha);
  still.coding = coding;
  still.alpha = alpha;
  still.quality = 50;
  return zadtest::EncodeWebp(still);
}

void WebpSeeds(zadfuzz::SeedFolder& folder) {
  using zadtest::WebpCoding;
  folder.Write("webp/lossless.webp", WebpSeed(16, 12, WebpCoding::Lossless, false));
  folder.Write("webp/lossless-alpha.webp", WebpSeed(16, 12, WebpCoding::Lossless, true));
  folder.Write("webp/lossy.webp", WebpSeed(16, 12, WebpCoding::Lossy, false));
  const std::vector<uint8_t> lossyAlpha = WebpSeed(24, 20, WebpCoding::Lossy, true);
  folder.Write("webp/lossy-alpha.webp", lossyAlpha);
  const std::vector<uint8_t> small = WebpSeed(8, 6, WebpCoding::Lossless, true);
  const std::vector<uint8_t> whole = WebpSeed(20, 14, WebpCoding::Lossy, false);
  folder.Write("webp/animation.webp", zadtest::AssembleWebpAnimation(20, 14, {{whole, 0, 0}, {small, 4, 2}}));
  folder.Write("webp/animation-smaller-first.webp",
               zadtest::AssembleWebpAnimation(20, 14, {{small, 10, 6}, {whole, 0, 0}}));
  std::vector<uint8_t> cut = WebpSeed(64, 48, WebpCoding::Lossless, false);
  cut.resize(cut.size() * 2 / 3);
  folder.Write("webp/cut.webp", cut);
  std::vector<uint8_t> cutAlpha = lossyAlpha;
  cutAlpha.resize(cutAlpha.size() / 2);
  folder.Write("webp/lossy-alpha-cut.webp", cutAlpha);
}

}  // namespace

int main(int argc, char** argv) {
  zadfuzz::SeedFolder folder(argc, argv);
  if (!folder.Ready()) return folder.Status();
  for (const auto& [name, bytes] : zadfuzz::PngSeedImages()) folder.Write("png/" + name, bytes);
  JpegSeeds(folder);
  GifSeeds(folder);
  WebpSeeds(folder);
  return folder.Finish();
}
