// The PNG seed images, made with the tests' PNG writer: every colour type and bit depth,
// plain and interlaced, with palettes and tRNS keys, each also with skipped ancillary
// chunks and its image data spread over several IDAT chunks. They seed png_fuzzer
// (png_seeds) and, through image_seeds, the whole-run target.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/png_writer.h"

namespace zadfuzz {

inline zadtest::PngImage PngSeedImage(int colourType, int bitDepth, uint32_t width, uint32_t height,
                                      bool interlaced) {
  zadtest::PngImage image;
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
inline std::vector<uint8_t> WithExtraChunks(const std::vector<uint8_t>& png) {
  std::vector<zadtest::PngChunk> out;
  for (const zadtest::PngChunk& chunk : zadtest::SplitPngChunks(png)) {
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

// File names and contents of every seed. 7 x 5 pixels give every interlace pass pixels.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> PngSeedImages() {
  struct Format {
    int colourType;
    int bitDepth;
  } const formats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                       {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  for (const Format& format : formats) {
    for (bool interlaced : {false, true}) {
      const std::string name = "t" + std::to_string(format.colourType) + "-d" + std::to_string(format.bitDepth) +
                               (interlaced ? "-i" : "");
      std::vector<uint8_t> png =
          zadtest::EncodePng(PngSeedImage(format.colourType, format.bitDepth, 7, 5, interlaced));
      seeds.emplace_back(name + "-chunks.png", WithExtraChunks(png));
      seeds.emplace_back(name + ".png", std::move(png));
    }
  }
  return seeds;
}

}  // namespace zadfuzz
