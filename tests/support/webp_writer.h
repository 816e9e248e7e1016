// WebP fixtures built in code: still images written by libwebp's encoder (lossless or
// lossy, with or without alpha), animations assembled by libwebp's muxer, and libwebp's
// own decoding of them, which the tests' expectations are computed from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zadtest {

// width × height pixels of red, green, blue and alpha bytes, row by row from the top.
struct RgbaPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// Smooth gradients with noise (colours between the palette's entries) and, with
// alphaRamp, an alpha that crosses 128 along each row.
RgbaPicture MakeRgbaPicture(uint32_t width, uint32_t height, uint32_t seed, bool alphaRamp);

enum class WebpCoding { Lossless, Lossy };

struct WebpStill {
  RgbaPicture picture;
  WebpCoding coding = WebpCoding::Lossless;
  // The picture's alpha is coded; else the image is opaque (its alpha bytes unused).
  bool alpha = false;
  int quality = 75;  // lossy only
  int tokenPartitions = 1;  // lossy only: 1, 2, 4 or 8 partitions of the coefficients
};

// The image as a WebP file (lossless: every red, green and blue value kept exactly, also
// under alpha 0). Aborts the test program if libwebp refuses it (a fixture bug).
std::vector<uint8_t> EncodeWebp(const WebpStill& still);

struct WebpAnimationFrame {
  std::vector<uint8_t> webp;  // a still image as EncodeWebp writes it
  uint32_t left = 0;          // even, as the format stores offsets
  uint32_t top = 0;
};

// An animation of the frames on a canvas of the given size, assembled by libwebp's muxer
// (each frame blended over the one before, 100 ms each, looping).
std::vector<uint8_t> AssembleWebpAnimation(uint32_t canvasWidth, uint32_t canvasHeight,
                                           const std::vector<WebpAnimationFrame>& frames);
// An animation whose canvas is width x height, its one frame a white pixel: a small file
// that claims a large image.
std::vector<uint8_t> WebpClaiming(uint32_t width, uint32_t height);

// libwebp's own decoding, outside the converter: a still image's pixels by the one-call
// decoder (WebPDecodeRGBA), and the canvas that an animation's (or a still image's)
// first frame shows by the animation decoder: the frame on a canvas cleared to
// transparent black. Empty pictures when libwebp refuses the file.
RgbaPicture DecodeWebpRgba(const std::vector<uint8_t>& webp);
RgbaPicture DecodeFirstCanvas(const std::vector<uint8_t>& webp);

// Where a still file's image chunk (VP8 or VP8L) begins, and its bitstream after the
// chunk's header; 0 when the file has none.
size_t WebpImageChunkOffset(const std::vector<uint8_t>& webp);

}  // namespace zadtest
