// GIF fixtures built in code: a screen with at most one image, written by giflib's
// encoder, and byte-level tools to drop the colour tables or replace the image's
// compressed data afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zadtest {

struct GifImage {
  bool gif89 = true;  // the signature GIF89a, else GIF87a
  uint16_t screenWidth = 0;
  uint16_t screenHeight = 0;
  // Colour tables: red, green, blue per entry, 2 to 256 entries, a power of two; empty
  // for none. giflib writes no image without one (DropColourTables removes them).
  std::vector<uint8_t> globalTable;
  std::vector<uint8_t> localTable;
  // A graphic control extension with this transparent index is written before the
  // image when it is 0 or more.
  int transparentIndex = -1;
  bool hasImage = true;
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  bool interlaced = false;  // the rows are then stored in the four passes' order
  // width × height indices, row by row from the top as the image shows them; each
  // below 2 to the power of the code size, the larger of 2 and the table's bits.
  std::vector<uint8_t> indices;
};

// The image as a GIF file. Aborts the test program if giflib refuses it (a fixture bug).
std::vector<uint8_t> EncodeGif(const GifImage& image);

// A GIF whose logical screen is width x height, holding one pixel: a small file that
// claims a large image.
std::vector<uint8_t> GifClaiming(uint16_t width, uint16_t height);

// The file with no colour table at all: the global and local tables removed and their
// flags cleared. The image's data stays as it was compressed.
std::vector<uint8_t> DropColourTables(const GifImage& image, std::vector<uint8_t> gif);

// The offset of the image's code size byte in EncodeGif's file of image.
size_t GifImageDataOffset(const GifImage& image);

// Replaces the image's compressed data by the given codes, each codeBits wide, packed
// from the lowest bit as GIF packs them and stored in one sub-block, after a code size
// byte of codeSize. The codes must all fit one width (few codes after each clear).
std::vector<uint8_t> WithImageCodes(const GifImage& image, const std::vector<uint8_t>& gif, uint8_t codeSize,
                                    const std::vector<uint16_t>& codes);

}  // namespace zadtest
