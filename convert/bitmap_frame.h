// BitmapFrame, FrameEntry and ImageInfo: the in-memory bitmap that converters produce
// and the output writers describe, its entry in a converter's frame list, and the
// header summary that an information read reports.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/huge_pages.h"

namespace zad {

// Frame flag bits.
enum FrameFlag : uint8_t {
  FrameEncoded = 0x01,      // data is run-length encoded
  FrameGrey = 0x08,         // the image is greyscale
  FrameTransparent = 0x10,  // pixels equal to transparentValue are transparent
};

// Frame data lives in memory from calloc: a large zero-filled buffer then costs no
// memory until its pages are written, so a header that promises more rows than the file
// holds does not make the process touch memory for them.
struct FrameDataFree {
  void operator()(uint8_t* data) const { std::free(data); }
};
using FrameData = std::unique_ptr<uint8_t[], FrameDataFree>;

// size zeroed bytes (at least one, so that a frame always has data); null when they
// cannot be had. Large frames are backed by huge pages where the system offers them.
inline FrameData AllocateFrameData(size_t size) {
  FrameData data(static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1)));
  AdviseHugePages(data.get(), size);
  return data;
}

// One bitmap. Field order is the order of the device's bitmap initialiser.
struct BitmapFrame {
  uint8_t flags = 0;
  uint8_t bitsPerPixel = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t transparentValue = 0;
  FrameData data;  // rows back to back, top row first, unpadded
};

// Size of the bitmap's header as a device stores it, at the start of the binary record
// and of the HEX payload: flags, bits per pixel, width, height, transparent value, and
// the record's budget counts it with the encoded data.
constexpr uint32_t BitmapHeaderBytes = 10;

// One element of a converter's frame list: the only place that holds the data size.
struct FrameEntry {
  std::unique_ptr<BitmapFrame> frame;
  uint32_t dataSize = 0;
};

// What an information read reports, as the file's header states it.
struct ImageInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  // Where bitsPerPixel counts the bits of one sample (a PNG's bit depth): the samples of
  // a pixel, its colour type's channels; 0 where bitsPerPixel is a whole pixel's.
  int32_t samplesPerPixel = 0;
};

// Largest width and height a frame's 16-bit fields can hold.
constexpr uint32_t MaxFrameDimension = 65535;

// Most pixels an image may have: 2^28, as in 16384 x 16384 (or 32768 x 8192). A device's
// splash bitmap is far smaller; the bound keeps what a few header bytes can demand within
// reach: the frame (at most 256 MiB at 8 bits per pixel, 768 MiB at the image's own 24),
// the host's pixel array (1 GiB at four bytes per pixel) and the time to fill them. Every
// decoder refuses a larger image before it allocates anything for its pixels
// (ImageConverter::AcceptImageSize), whatever its type.
constexpr uint64_t MaxImagePixels = uint64_t{1} << 28;

// Whether an image of width x height pixels is within MaxImagePixels.
inline bool ImagePixelsSupported(uint64_t width, uint64_t height) {
  return width <= MaxImagePixels && height <= MaxImagePixels && width * height <= MaxImagePixels;
}

// rows × rowBytes as a frame data size, or false when the product does not fit the
// 32-bit data size (or the platform's size_t). Every frame allocation sizes itself here.
inline bool FrameDataSize(uint64_t rows, uint64_t rowBytes, uint32_t& size) {
  if (rowBytes != 0 && rows > UINT32_MAX / rowBytes) return false;
  const uint64_t product = rows * rowBytes;
  if (product > UINT32_MAX || product > SIZE_MAX) return false;
  size = static_cast<uint32_t>(product);
  return true;
}

}  // namespace zad
