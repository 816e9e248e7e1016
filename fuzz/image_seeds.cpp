// Writes PNG and JPEG seed images, made with the tests' fixture writers, into
// <folder>/png and <folder>/jpeg: every PNG colour type and bit depth, interlaced and
// keyed images; baseline, subsampled, progressive, separate-scan, restart-interval,
// greyscale, RGB, CMYK and arithmetic-coded JPEG streams. They seed the decoder targets
// and, through make_run_seeds.sh, the whole-run target.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "support/temp_dir.h"

namespace {

using zadtest::JpegOptions;
using zadtest::JpegSpace;
using zadtest::PngImage;

PngImage Png(uint32_t width, uint32_t height, int colourType, int bitDepth, bool interlaced) {
  PngImage image;
  image.width = width;
  image.height = height;
  image.colourType = colourType;
  image.bitDepth = bitDepth;
  image.interlaced = interlaced;
  const size_t count = size_t{width} * height * zadtest::PngChannels(colourType);
  const uint32_t limit = 1u << bitDepth;
  for (size_t i = 0; i < count; ++i) image.samples.push_back(static_cast<uint16_t>((i * 37 + 11) % limit));
  if (colourType == zadtest::PngTypePalette) {
    for (uint32_t i = 0; i < limit; ++i) {
      image.palette.insert(image.palette.end(), {static_cast<uint8_t>(i * 5), static_cast<uint8_t>(255 - i),
                                                 static_cast<uint8_t>(i * 3)});
    }
  }
  return image;
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes) { zadtest::WriteFileBytes(path, bytes); }

void PngSeeds(const std::string& folder, size_t& count) {
  const struct {
    int type;
    std::vector<int> depths;
  } kinds[] = {
      {zadtest::PngTypeGrey, {1, 2, 4, 8, 16}}, {zadtest::PngTypeRgb, {8, 16}},
      {zadtest::PngTypePalette, {1, 2, 4, 8}},  {zadtest::PngTypeGreyAlpha, {8, 16}},
      {zadtest::PngTypeRgba, {8, 16}},
  };
  for (const auto& kind : kinds) {
    for (int depth : kind.depths) {
      for (bool interlaced : {false, true}) {
        const std::string name = "t" + std::to_string(kind.type) + "-d" + std::to_string(depth) + (interlaced ? "-i" : "");
        Write(folder + "/" + name + ".png", zadtest::EncodePng(Png(interlaced ? 9 : 5, interlaced ? 9 : 3, kind.type, depth, interlaced)));
        ++count;
      }
    }
  }
  PngImage palette = Png(4, 2, zadtest::PngTypePalette, 8, false);
  palette.transparentAlpha = {255, 0, 128};
  Write(folder + "/palette-trns.png", zadtest::EncodePng(palette));
  PngImage grey = Png(4, 2, zadtest::PngTypeGrey, 8, false);
  grey.transparentKey = {11};
  Write(folder + "/grey-trns.png", zadtest::EncodePng(grey));
  PngImage rgb = Png(4, 2, zadtest::PngTypeRgb, 16, false);
  rgb.transparentKey = {11, 48, 85};
  Write(folder + "/rgb16-trns.png", zadtest::EncodePng(rgb));
  count += 3;
}

void JpegSeeds(const std::string& folder, size_t& count) {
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
    Write(folder + "/" + seed.name + ".jpg", zadtest::WriteJpeg(16, 16, rgb, seed.options));
    ++count;
  }
  Write(folder + "/grey.jpg", zadtest::WriteJpeg(16, 8, zadtest::PatternSamples(16, 8, 1), {JpegSpace::Grey}));
  Write(folder + "/cmyk.jpg", zadtest::WriteJpeg(8, 8, zadtest::PatternSamples(8, 8, 4), {JpegSpace::Cmyk}));
  Write(folder + "/tables.jpg", zadtest::WriteJpegTables());
  // Coefficients beyond the decoder's memory budget: the decoder keeps them in store files.
  JpegOptions progressive444 = {JpegSpace::YCbCr, false, 1, 1, true};
  Write(folder + "/progressive-stores.jpg",
        zadtest::WriteJpeg(160, 120, zadtest::PatternSamples(160, 120, 3), progressive444));
  Write(folder + "/arithmetic-progressive.jpg",
        zadtest::WriteJpeg(16, 16, rgb, {JpegSpace::YCbCr, false, 2, 2, true, false, 0, true}));
  std::vector<uint8_t> truncated = zadtest::WriteJpeg(32, 32, zadtest::PatternSamples(32, 32, 3), {});
  truncated.resize(truncated.size() * 2 / 3);
  Write(folder + "/truncated.jpg", truncated);
  count += 6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  size_t count = 0;
  for (const char* sub : {"", "/png", "/jpeg"}) mkdir((folder + sub).c_str(), 0777);
  PngSeeds(folder + "/png", count);
  JpegSeeds(folder + "/jpeg", count);
  std::printf("%zu seeds written to %s/png and %s/jpeg\n", count, folder.c_str(), folder.c_str());
  return 0;
}
