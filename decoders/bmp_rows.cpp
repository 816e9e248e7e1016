#include "decoders/bmp_rows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "io/byte_order.h"

namespace zad {

namespace {

constexpr uint32_t RowAlignment = 4;

uint32_t MaskBits(uint32_t mask) {
  uint32_t bits = 0;
  for (; mask != 0; mask &= mask - 1) ++bits;
  return bits;
}

BmpRowReader::Channel ChannelOf(uint32_t mask, bool shifted) {
  BmpRowReader::Channel channel;
  if (mask == 0) return channel;  // reads 0
  const uint32_t bits = MaskBits(mask);
  channel.mask = mask;
  channel.down = static_cast<uint32_t>(__builtin_ctz(mask)) + (bits > 8 ? bits - 8 : 0);
  const uint32_t kept = bits < 8 ? bits : 8;
  const uint32_t largest = (1u << kept) - 1;
  for (uint32_t v = 0; v <= largest; ++v) {
    // Rounded to the nearest: v x 255 / (2^n - 1) never lies halfway, 2^n - 1 being odd.
    const uint32_t level = bits >= 8 ? v : shifted ? v << (8 - bits) : (v * 255 + largest / 2) / largest;
    channel.levels[v] = static_cast<uint8_t>(level);
  }
  return channel;
}

}  // namespace

// The converters see the reader's private width and channels through these.
struct BmpRowConverters {
  // File rows are blue, green, red; frame rows red, green, blue.
  static void SwapRedAndBlue(const BmpRowReader& reader, const uint8_t*, uint8_t* row) {
    for (uint32_t x = 0; x < reader.width_; ++x) std::swap(row[3 * x], row[3 * x + 2]);
  }

  // Blue, green, red, reserved becomes red, green, blue.
  static void NarrowWideRow(const BmpRowReader& reader, const uint8_t* fileRow, uint8_t* row) {
    for (uint32_t x = 0; x < reader.width_; ++x) {
      row[3 * x] = fileRow[4 * x + 2];
      row[3 * x + 1] = fileRow[4 * x + 1];
      row[3 * x + 2] = fileRow[4 * x];
    }
  }

  // Little-endian pixels of 2 or 4 bytes become red, green, blue under the masks.
  template <uint32_t PixelBytes>
  static void ReadMaskedRow(const BmpRowReader& reader, const uint8_t* fileRow, uint8_t* row) {
    for (uint32_t x = 0; x < reader.width_; ++x) {
      const uint8_t* p = fileRow + PixelBytes * x;
      const uint32_t pixel = PixelBytes == 4 ? ReadLe32(p) : ReadLe16(p);
      row[3 * x] = reader.red_.Of(pixel);
      row[3 * x + 1] = reader.green_.Of(pixel);
      row[3 * x + 2] = reader.blue_.Of(pixel);
    }
  }
};

bool BmpRowReader::Choose(const BmpHeaders& headers, uint32_t frameRowBytes) {
  width_ = static_cast<uint32_t>(headers.header.biWidth);
  fileRowBytes_ = frameRowBytes;
  inPlace_ = true;
  convert_ = nullptr;
  switch (headers.pixels) {
    case BmpPixels::Bgr24:
      convert_ = BmpRowConverters::SwapRedAndBlue;
      break;
    case BmpPixels::Bgrx32:
      convert_ = BmpRowConverters::NarrowWideRow;
      fileRowBytes_ = 4 * width_;
      break;
    case BmpPixels::Masked16:
      convert_ = BmpRowConverters::ReadMaskedRow<2>;
      fileRowBytes_ = 2 * width_;
      break;
    case BmpPixels::Masked32:
      convert_ = BmpRowConverters::ReadMaskedRow<4>;
      fileRowBytes_ = 4 * width_;
      break;
    default:
      break;  // palette indices, 5-5-5 and 5-6-5 pixels are kept as the file has them
  }
  // The alpha that the frame leaves out: under the headers' alpha mask where it has bits
  // of no colour's, else the fourth byte of 32-bit pixels, which writers fill with alpha
  // as often as they leave it 0.
  const BmpMasks& masks = headers.masks;
  const BmpPixels pixels = headers.pixels;
  const bool sixteen = pixels == BmpPixels::Rgb555 || pixels == BmpPixels::Rgb565 || pixels == BmpPixels::Masked16;
  pixelBytes_ = sixteen ? 2 : 4;
  alphaMask_ = 0;
  if (pixels == BmpPixels::Bgrx32) {
    alphaMask_ = (masks.alpha != 0 ? masks.alpha : 0xFF000000) & 0xFF000000;
  } else if (sixteen || pixels == BmpPixels::Masked32) {
    alphaMask_ = masks.alpha & ~(masks.red | masks.green | masks.blue) & (sixteen ? 0xFFFFu : 0xFFFFFFFFu);
  }
  alphaAny_ = 0;
  alphaAll_ = alphaMask_;
  const bool shifted = IsShiftedMaskLayout(headers.masks);
  red_ = ChannelOf(headers.masks.red, shifted);
  green_ = ChannelOf(headers.masks.green, shifted);
  blue_ = ChannelOf(headers.masks.blue, shifted);
  stride_ = (fileRowBytes_ + RowAlignment - 1) / RowAlignment * RowAlignment;
  fileRow_.reset();
  if (fileRowBytes_ == frameRowBytes) return true;
  inPlace_ = false;
  fileRow_.reset(new (std::nothrow) uint8_t[fileRowBytes_]);
  return fileRow_ != nullptr;
}

bool BmpRowReader::ReadRow(ImageFile& file, uint8_t* frameRow) {
  size_t got = 0;
  if (inPlace_) {
    // A row kept aside has no zero fill of its own: what is missing is black.
    got = file.Read(frameRow, fileRowBytes_);
    std::memset(frameRow + got, 0, fileRowBytes_ - got);
  } else {
    got = file.Read(fileRow_.get(), fileRowBytes_);
    std::memset(fileRow_.get() + got, 0, fileRowBytes_ - got);
  }
  if (alphaMask_ != 0) TallyAlpha(inPlace_ ? frameRow : fileRow_.get(), got);
  if (convert_ != nullptr) convert_(*this, fileRow_.get(), frameRow);
  return got == fileRowBytes_;
}

void BmpRowReader::TallyAlpha(const uint8_t* fileRow, size_t bytes) {
  uint32_t any = alphaAny_;
  uint32_t all = alphaAll_;
  for (size_t at = 0; at + pixelBytes_ <= bytes; at += pixelBytes_) {
    const uint32_t alpha = (pixelBytes_ == 4 ? ReadLe32(fileRow + at) : ReadLe16(fileRow + at)) & alphaMask_;
    any |= alpha;
    all &= alpha;
  }
  alphaAny_ = any;
  alphaAll_ = all;
}

}  // namespace zad
