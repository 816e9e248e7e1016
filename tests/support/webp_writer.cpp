/*
 * Builds WebP files in memory with libwebp and decodes them again. MakeRgbaPicture supplies
 * pixels, EncodeWebp turns them into a still file, and AssembleWebpAnimation wraps such files as
 * frames. A refusal while building ends the program, whereas the decoding functions answer an
 * empty picture. What libwebp allocates is copied into vectors and freed before a function
 * returns.
 */
#include "support/webp_writer.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zadtest {
namespace {

[[noreturn]] void FixtureBug(const char* what) {
  std::fprintf(stderr, "webp_writer: libwebp refused the fixture: %s\n", what);
  std::abort();
}

uint8_t Clamp(int value) { return static_cast<uint8_t>(std::min(255, std::max(0, value))); }

// Little-endian, as RIFF stores sizes. The top byte is widened to unsigned first, since 128 or
// more shifted by 24 does not fit an int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

// The noise depends on seed alone and advances once per pixel, so equal arguments give equal
// pictures.
RgbaPicture MakeRgbaPicture(uint32_t width, uint32_t height, uint32_t seed, bool alphaRamp) {
  RgbaPicture picture{width, height, {}};
  picture.rgba.reserve(size_t{width} * height * 4);
  uint32_t noise = seed * 2654435761u + 12345u;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      // The upper bits are used because the low bits of such a generator repeat quickly. The
      // remainder 0 to 10 becomes -5 to 5, which is why the sums below need Clamp.
      const int jitter = static_cast<int>((noise >> 16) % 11) - 5;
      picture.rgba.push_back(Clamp(static_cast<int>(x * 255 / width) + jitter));
      picture.rgba.push_back(Clamp(static_cast<int>(y * 255 / height) - jitter));
      picture.rgba.push_back(Clamp(static_cast<int>((x + 2 * y + seed * 37) % 256) + jitter));
      // Alpha takes no jitter, so it never falls along a row. At 8 x 8, the top row passes from
      // 119 at x = 5 to 143 at x = 6, the bottom row from 127 at x = 3 to 151 at x = 4.
      picture.rgba.push_back(alphaRamp ? Clamp(static_cast<int>((x * 3 + y) * 255 / (3 * width + height))) : 255);
    }
  }
  return picture;
}

std::vector<uint8_t> EncodeWebp(const WebpStill& still) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) FixtureBug("its configuration");
  config.lossless = still.coding == WebpCoding::Lossless ? 1 : 0;
  config.quality = static_cast<float>(still.quality);
  config.exact = 1;  // keep the colours under alpha 0 as they are
  // libwebp takes the base-2 logarithm of the partition count, so 8 becomes 3; counts in between
  // round down, 5 giving 4 partitions.
  config.partitions = still.tokenPartitions >= 8 ? 3 : still.tokenPartitions >= 4 ? 2 : still.tokenPartitions >= 2 ? 1 : 0;
  // The encoder's token buffer writes one partition only; without it, the partitions asked for.
  config.low_memory = config.partitions != 0 ? 1 : 0;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) FixtureBug("its picture");
  picture.width = static_cast<int>(still.picture.width);
  picture.height = static_cast<int>(still.picture.height);
  // Lossless coding needs ARGB input; for lossy coding the encoder converts it to YUV itself.
  picture.use_argb = 1;
  const int stride = static_cast<int>(still.picture.width * 4);
  // The RGBX import skips each fourth byte, which makes the image opaque whatever alpha the
  // picture holds.
  const bool imported = still.alpha ? WebPPictureImportRGBA(&picture, still.picture.rgba.data(), stride)
                                    : WebPPictureImportRGBX(&picture, still.picture.rgba.data(), stride);
  if (!imported) FixtureBug("the picture's import");
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool encoded = WebPEncode(&config, &picture) != 0;
  WebPPictureFree(&picture);
  // Copied before the clear below, which frees writer.mem.
  std::vector<uint8_t> file(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  if (!encoded) FixtureBug("the encoding");
  return file;
}

std::vector<uint8_t> AssembleWebpAnimation(uint32_t canvasWidth, uint32_t canvasHeight,
                                           const std::vector<WebpAnimationFrame>& frames) {
  WebPMux* mux = WebPMuxNew();
  if (mux == nullptr) FixtureBug("a muxer");
  for (const WebpAnimationFrame& frame : frames) {
    WebPMuxFrameInfo info;
    std::memset(&info, 0, sizeof info);
    info.bitstream = {frame.webp.data(), frame.webp.size()};
    info.x_offset = static_cast<int>(frame.left);
    info.y_offset = static_cast<int>(frame.top);
    info.duration = 100;
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    info.blend_method = WEBP_MUX_BLEND;
    // The final 1 makes the muxer copy the frame's bytes, so it does not depend on frame.webp
    // afterwards.
    if (WebPMuxPushFrame(mux, &info, 1) != WEBP_MUX_OK) FixtureBug("a frame");
  }
  const WebPMuxAnimParams params = {0xFFFFFFFF, 0};  // white background, looping
  // The canvas is set explicitly; left unset, the muxer would derive it from the frames, and
  // WebpClaiming could not state a size larger than its frame.
  if (WebPMuxSetAnimationParams(mux, &params) != WEBP_MUX_OK ||
      WebPMuxSetCanvasSize(mux, static_cast<int>(canvasWidth), static_cast<int>(canvasHeight)) != WEBP_MUX_OK) {
    FixtureBug("the canvas");
  }
  WebPData assembled;
  WebPDataInit(&assembled);
  if (WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK) FixtureBug("the assembly");
  std::vector<uint8_t> file(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  return file;
}

RgbaPicture DecodeWebpRgba(const std::vector<uint8_t>& webp) {
  int width = 0;
  int height = 0;
  uint8_t* rgba = WebPDecodeRGBA(webp.data(), webp.size(), &width, &height);
  RgbaPicture picture;
  if (rgba == nullptr) return picture;
  picture.width = static_cast<uint32_t>(width);
  picture.height = static_cast<uint32_t>(height);
  // Widening the width first keeps the byte count from wrapping in 32 bits.
  picture.rgba.assign(rgba, rgba + size_t{picture.width} * picture.height * 4);
  WebPFree(rgba);
  return picture;
}

RgbaPicture DecodeFirstCanvas(const std::vector<uint8_t>& webp) {
  const WebPData data = {webp.data(), webp.size()};
  WebPAnimDecoderOptions options;
  RgbaPicture picture;
  if (!WebPAnimDecoderOptionsInit(&options)) return picture;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) return picture;
  WebPAnimInfo info;
  uint8_t* canvas = nullptr;
  int timestamp = 0;
  // One GetNext call renders the first frame only; later frames are not decoded.
  if (WebPAnimDecoderGetInfo(decoder, &info) && WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) {
    picture.width = info.canvas_width;
    picture.height = info.canvas_height;
    // The canvas belongs to the decoder, so it is copied before the decoder is deleted.
    picture.rgba.assign(canvas, canvas + size_t{info.canvas_width} * info.canvas_height * 4);
  }
  WebPAnimDecoderDelete(decoder);
  return picture;
}

// Walks the top-level chunks from byte 12, after RIFF, the file size and WEBP. Chunks nested in an
// animation's frames are not entered, so an animation gives 0, which can't be a real offset.
size_t WebpImageChunkOffset(const std::vector<uint8_t>& webp) {
  for (size_t at = 12; at + 8 <= webp.size();) {
    // The blank in "VP8 " matters: it keeps the extended header VP8X from matching.
    if (std::memcmp(&webp[at], "VP8 ", 4) == 0 || std::memcmp(&webp[at], "VP8L", 4) == 0) return at;
    const uint32_t size = Le32(&webp[at + 4]);
    // Eight header bytes, the data, and a padding byte after an odd size: a chunk at 12 with 5
    // bytes of data is followed by one at 26.
    at += 8 + size + (size & 1);
  }
  return 0;
}

// Only the canvas fields carry the claimed size; the coded frame stays 1 x 1 at the top left
// corner.
std::vector<uint8_t> WebpClaiming(uint32_t width, uint32_t height) {
  WebpStill dot;
  dot.picture = {1, 1, {255, 255, 255, 255}};
  return AssembleWebpAnimation(width, height, {{EncodeWebp(dot), 0, 0}});
}

}  // namespace zadtest
