// Writes a seed corpus for png_fuzzer into the folder given as the argument: every
// colour type and bit depth, plain and interlaced, with palettes, tRNS keys, skipped
// ancillary chunks and image data spread over several IDAT chunks.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/png_writer.h"
#include "support/temp_dir.h"

namespace {

using zadtest::PngImage;

PngImage Seed(int colourType, int bitDepth, uint32_t width, uint32_t height, bool interlaced) {
  PngImage image;
  image.width = width;
  image.height = height;
  image.colourType = colourType;
  image.bitDepth = bitDepth;
  image.interlaced = interlaced;
  const uint32_t mask = bitDepth == 16 ? 0xFFFF : (1u << bitDepth) - 1;
  const size_t count = size_t{width} * height * zadtest::PngChannels(colourType);
  for (size_t i = 0; i < count; ++i) image.samples.push_back(static_cast<uint16_t>((i * 2654435761u >> 7) & mask));
  if (colourType == zadtest::PngTypePalette) {
    for (uint32_t i = 0; i < (1u << bitDepth); ++i) {
      image.palette.insert(image.palette.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i),
                                                 static_cast<uint8_t>(i * 3)});
    }
    image.transparentAlpha = {255, 0, 128};
  } else if (colourType == zadtest::PngTypeGrey) {
    image.transparentKey = {static_cast<uint16_t>(1 & mask)};
  } else if (colourType == zadtest::PngTypeRgb) {
    image.transparentKey = {1, 2, 3};
  }
  return image;
}

// The same image with gAMA and tEXt chunks and its data in IDAT chunks of 16 bytes.
std::vector<uint8_t> WithExtraChunks(const std::vector<uint8_t>& png) {
  std::vector<zadtest::PngChunk> chunks = zadtest::SplitPngChunks(png);
  std::vector<zadtest::PngChunk> out;
  for (const auto& chunk : chunks) {
    if (chunk.type == "IDAT") {
      for (size_t i = 0; i < chunk.data.size(); i += 16) {
        const size_t end = i + 16 < chunk.data.size() ? i + 16 : chunk.data.size();
        out.push_back(zadtest::MakePngChunk("IDAT", std::vector<uint8_t>(chunk.data.begin() + i, chunk.data.begin() + end)));
      }
      continue;
    }
    out.push_back(chunk);
    if (chunk.type == "IHDR") {
      out.push_back(zadtest::MakePngChunk("gAMA", {0, 0, 0xB1, 0x8F}));
      out.push_back(zadtest::MakePngChunk("tEXt", {'k', 0, 'v'}));
    }
  }
  return zadtest::JoinPngChunks(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  mkdir(folder.c_str(), 0777);  // an existing folder is fine
  struct Format {
    int colourType;
    int bitDepth;
  } const formats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                       {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  int written = 0;
  for (const Format& format : formats) {
    for (bool interlaced : {false, true}) {
      const std::string name = folder + "/t" + std::to_string(format.colourType) + "-d" +
                               std::to_string(format.bitDepth) + (interlaced ? "-i" : "");
      const std::vector<uint8_t> png = zadtest::EncodePng(Seed(format.colourType, format.bitDepth, 7, 5, interlaced));
      for (const auto& [path, bytes] : {std::make_pair(name + ".png", png),
                                        std::make_pair(name + "-chunks.png", WithExtraChunks(png))}) {
        zadtest::WriteFileBytes(path, bytes);
        if (!zadtest::FileExists(path)) {
          std::fprintf(stderr, "cannot write %s\n", path.c_str());
          return 1;
        }
        ++written;
      }
    }
  }
  std::printf("%d seeds written to %s\n", written, folder.c_str());
  return 0;
}
