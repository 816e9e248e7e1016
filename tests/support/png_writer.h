// PNG fixtures built in code: images of any colour type, bit depth and interlacing
// written by libpng's own writer, and chunk-level tools to damage, reorder or add chunks
// afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zadtest {

// PNG colour types, as IHDR stores them.
enum PngType : int {
  PngTypeGrey = 0,
  PngTypeRgb = 2,
  PngTypePalette = 3,
  PngTypeGreyAlpha = 4,
  PngTypeRgba = 6,
};

int PngChannels(int colourType);

struct PngImage {
  uint32_t width = 0;
  uint32_t height = 0;
  int colourType = PngTypeGrey;
  int bitDepth = 8;
  bool interlaced = false;
  // width × height × channels sample values, row by row, each below 2^bitDepth.
  std::vector<uint16_t> samples;
  // PLTE: red, green, blue per entry (palette images need one).
  std::vector<uint8_t> palette;
  // tRNS of a palette image: the alphas of the first entries.
  std::vector<uint8_t> transparentAlpha;
  // tRNS of a grey (one sample) or true-colour (red, green, blue) image.
  std::vector<uint16_t> transparentKey;
};

// The image as a PNG file, written by libpng. Aborts the test program if libpng
// refuses the image (a fixture bug).
std::vector<uint8_t> EncodePng(const PngImage& image);

// An RGBA PNG of smooth colour ramps, opaque in its left half, whose alpha then falls to clear
// in the last column (at least 3 columns): every alpha the library tells apart.
std::vector<uint8_t> FadingRgbaPng(uint32_t width, uint32_t height);

// The rows of a non-interlaced image as stored before compression: each row a filter
// byte 0 and its packed samples (16-bit samples high byte first).
std::vector<uint8_t> RawPngRows(const PngImage& image);

// zlib stream of bytes, as IDAT chunks carry it.
std::vector<uint8_t> DeflateBytes(const std::vector<uint8_t>& bytes);

struct PngChunk {
  std::string type;
  std::vector<uint8_t> data;
  uint32_t crc = 0;
};

// A chunk with the correct CRC.
PngChunk MakePngChunk(const std::string& type, const std::vector<uint8_t>& data);

// IHDR data for the given values (compression, filter 0).
std::vector<uint8_t> PngIhdrData(uint32_t width, uint32_t height, int bitDepth, int colourType,
                                 bool interlaced);

// The chunks of a PNG file after its signature; a file cut short ends the list.
std::vector<PngChunk> SplitPngChunks(const std::vector<uint8_t>& png);

// The signature followed by the chunks, each with the CRC it holds.
std::vector<uint8_t> JoinPngChunks(const std::vector<PngChunk>& chunks);

// Index of the first chunk of the type, or -1.
int FindPngChunk(const std::vector<PngChunk>& chunks, const std::string& type);

// An 8-bit grey image's header stating width x height, with a hundred bytes of image
// data: a small file that claims a large image.
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height);

}  // namespace zadtest
