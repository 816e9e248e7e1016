/*
 * Builds PNG fixtures at two levels. EncodePng packs samples into rows and lets libpng write a
 * complete image, turning a libpng error into an exception. The chunk functions build, split, find
 * and join chunks by hand, keeping each CRC as a plain value, so that a test can change single
 * chunks or state sizes that the data does not back. Both levels share PackRow, which RawPngRows
 * uses to make the uncompressed content of an IDAT chunk.
 */
#include "support/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include "io/byte_order.h"

namespace zadtest {

namespace {

constexpr uint8_t PngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// A PNG CRC covers the type and the data but not the length field.
uint32_t ChunkCrc(const std::string& type, const std::vector<uint8_t>& data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
  // An empty vector may have a null data pointer, for which zlib's crc32 returns its start value
  // and so would lose the CRC of the type.
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  return static_cast<uint32_t>(crc);
}

// One row of samples packed as PNG stores it.
void PackRow(const PngImage& image, uint32_t y, std::vector<uint8_t>& out) {
  const size_t perRow = static_cast<size_t>(image.width) * PngChannels(image.colourType);
  const uint16_t* samples = image.samples.data() + y * perRow;
  // Samples of 16 bits go out high byte first, as PNG requires.
  if (image.bitDepth == 16) {
    for (size_t i = 0; i < perRow; ++i) {
      out.push_back(static_cast<uint8_t>(samples[i] >> 8));
      out.push_back(static_cast<uint8_t>(samples[i]));
    }
    return;
  }
  const int depth = image.bitDepth;
  uint32_t byte = 0;
  int filled = 0;
  for (size_t i = 0; i < perRow; ++i) {
    // Earlier samples end up in the higher bits: at depth 2, the samples 1, 2, 3, 0 give 01 10 11
    // 00, or 0x6C. Depths 1, 2, 4 and 8 divide 8, so filled reaches it exactly.
    byte = (byte << depth) | (samples[i] & ((1u << depth) - 1));
    filled += depth;
    if (filled == 8) {
      out.push_back(static_cast<uint8_t>(byte));
      byte = 0;
      filled = 0;
    }
  }
  // A partly filled last byte is padded with zeros at the low end: three 1-bit samples 1, 0, 1
  // become 0xA0. The next row thus starts on a new byte.
  if (filled > 0) out.push_back(static_cast<uint8_t>(byte << (8 - filled)));
}

struct Output {
  std::vector<uint8_t>* bytes;
};

// libpng delivers the stream in pieces, so each call appends.
void WriteToVector(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Output*>(png_get_io_ptr(png));
  out->bytes->insert(out->bytes->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// libpng does not allow its error handler to return; the jump leads to the setjmp in WriteGuarded.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Everything that may call png_error, with no destructible object in this frame.
bool WriteGuarded(png_structp png, png_infop info, const PngImage& image, png_bytepp rows,
                  const png_color* palette, int paletteCount, const png_color_16* key) {
  // After a libpng error control returns here with a nonzero value. The vectors belong to
  // EncodePng's frame, which the jump does not cross, so they are released normally.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType,
               image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (paletteCount > 0) png_set_PLTE(png, info, palette, paletteCount);
  // An alpha list takes precedence over a colour key, as an image has just one tRNS chunk.
  if (!image.transparentAlpha.empty()) {
    png_set_tRNS(png, info, image.transparentAlpha.data(), static_cast<int>(image.transparentAlpha.size()), nullptr);
  } else if (key != nullptr) {
    png_set_tRNS(png, info, nullptr, 0, key);
  }
  png_write_info(png, info);
  if (image.interlaced) png_set_interlace_handling(png);
  // The rows are full width even for an interlaced image; libpng picks the pixels of each Adam7
  // pass itself.
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

int PngChannels(int colourType) {
  switch (colourType) {
    case PngTypeRgb: return 3;
    case PngTypeGreyAlpha: return 2;
    case PngTypeRgba: return 4;
    default: return 1;
  }
}

std::vector<uint8_t> EncodePng(const PngImage& image) {
  const size_t expected = static_cast<size_t>(image.width) * image.height * PngChannels(image.colourType);
  // PackRow reads through a raw pointer without a bounds check, so the sample count has to be
  // exact before it runs.
  if (image.samples.size() != expected) throw std::invalid_argument("PNG fixture: wrong sample count");

  // Sized up front so that the row pointers stay valid: packed never grows, and each row is filled
  // before its address is taken.
  std::vector<std::vector<uint8_t>> packed(image.height);
  std::vector<png_bytep> rows(image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    PackRow(image, y, packed[y]);
    rows[y] = packed[y].data();
  }
  std::vector<png_color> palette(image.palette.size() / 3);
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i] = png_color{image.palette[3 * i], image.palette[3 * i + 1], image.palette[3 * i + 2]};
  }
  png_color_16 key{};
  if (image.transparentKey.size() == 1) {
    key.gray = image.transparentKey[0];
  } else if (image.transparentKey.size() == 3) {
    key.red = image.transparentKey[0];
    key.green = image.transparentKey[1];
    key.blue = image.transparentKey[2];
  }

  std::vector<uint8_t> bytes;
  Output output{&bytes};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) throw std::runtime_error("PNG fixture: libpng structures not created");
  png_set_write_fn(png, &output, WriteToVector, FlushNothing);
  // Indices beyond a short PLTE are what some fixtures are made for.
  png_set_check_for_invalid_index(png, 0);
  const bool written = WriteGuarded(png, info, image, rows.data(), palette.data(), static_cast<int>(palette.size()),
                                    image.transparentKey.empty() ? nullptr : &key);
  // Released before the check below, so that the structures are freed on failure as well.
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::runtime_error("PNG fixture: libpng refused the image");
  return bytes;
}

// Rows follow each other from the top without interlacing, each led by its filter byte. An 8-bit
// RGB image three pixels wide takes 1 + 9 = 10 bytes per row.
std::vector<uint8_t> RawPngRows(const PngImage& image) {
  std::vector<uint8_t> raw;
  for (uint32_t y = 0; y < image.height; ++y) {
    raw.push_back(0);  // filter: none
    PackRow(image, y, raw);
  }
  return raw;
}

std::vector<uint8_t> DeflateBytes(const std::vector<uint8_t>& bytes) {
  // compressBound gives the worst case, so the buffer is large enough; compress2 then replaces
  // size with the real length, to which out is cut.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib compression failed");
  }
  out.resize(size);
  return out;
}

// The CRC is computed once, here; data changed afterwards keeps the old CRC until the caller
// replaces it.
PngChunk MakePngChunk(const std::string& type, const std::vector<uint8_t>& data) {
  return PngChunk{type, data, ChunkCrc(type, data)};
}

// Gives the 13 data bytes of the header without checking them, so it can also state combinations
// that PNG forbids. The two zeros are the compression and filter methods.
std::vector<uint8_t> PngIhdrData(uint32_t width, uint32_t height, int bitDepth, int colourType, bool interlaced) {
  std::vector<uint8_t> data;
  zad::AppendBe32(data, width);
  zad::AppendBe32(data, height);
  data.push_back(static_cast<uint8_t>(bitDepth));
  data.push_back(static_cast<uint8_t>(colourType));
  data.push_back(0);
  data.push_back(0);
  data.push_back(interlaced ? 1 : 0);
  return data;
}

std::vector<PngChunk> SplitPngChunks(const std::vector<uint8_t>& png) {
  std::vector<PngChunk> chunks;
  // The signature is skipped, not compared.
  size_t at = sizeof PngSignature;
  while (at + 12 <= png.size()) {
    const uint32_t length = zad::ReadBe32(&png[at]);
    // The loop condition guarantees 12 bytes for length, type and CRC, so the subtraction cannot
    // wrap, while adding a huge length to at might. In a 33-byte stream holding only IHDR, 33 - 8
    // - 12 = 13 fits exactly. A chunk that runs past the end stops the split, and earlier chunks
    // are kept.
    if (length > png.size() - at - 12) break;
    PngChunk chunk;
    chunk.type.assign(reinterpret_cast<const char*>(&png[at + 4]), 4);
    chunk.data.assign(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                      png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    // Stored as found and not verified, so that JoinPngChunks writes a wrong CRC back unchanged.
    chunk.crc = zad::ReadBe32(&png[at + 8 + length]);
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  return chunks;
}

std::vector<uint8_t> JoinPngChunks(const std::vector<PngChunk>& chunks) {
  std::vector<uint8_t> png(PngSignature, PngSignature + sizeof PngSignature);
  for (const PngChunk& chunk : chunks) {
    // The length always comes from the data, whereas the CRC is taken from the chunk.
    zad::AppendBe32(png, static_cast<uint32_t>(chunk.data.size()));
    png.insert(png.end(), chunk.type.begin(), chunk.type.end());
    png.insert(png.end(), chunk.data.begin(), chunk.data.end());
    zad::AppendBe32(png, chunk.crc);
  }
  return png;
}

int FindPngChunk(const std::vector<PngChunk>& chunks, const std::string& type) {
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].type == type) return static_cast<int>(i);
  }
  return -1;
}

// The image data is 100 zero bytes whatever the size stated, so a large claim still makes a tiny
// stream.
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height) {
  return JoinPngChunks({
      MakePngChunk("IHDR", PngIhdrData(width, height, 8, PngTypeGrey, false)),
      MakePngChunk("IDAT", DeflateBytes(std::vector<uint8_t>(100, 0))),
      MakePngChunk("IEND", {}),
  });
}

// width must be at least 2, because width - 1 is a divisor; a height of 1 is provided for.
std::vector<uint8_t> FadingRgbaPng(uint32_t width, uint32_t height) {
  PngImage png;
  png.width = width;
  png.height = height;
  png.colourType = PngTypeRgba;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Smooth ramps: colours between the palette's, banded by the nearest colour and
      // speckled by dithering, so that the dither modes give records of other sizes.
      const uint16_t red = static_cast<uint16_t>(40 + x * 170 / (width - 1));
      const uint16_t green = static_cast<uint16_t>(30 + y * 190 / (height > 1 ? height - 1 : 1));
      const uint16_t blue = static_cast<uint16_t>(90 + (x + y) * 100 / (width + height));
      // The left half is opaque, and alpha then falls to 0 at the right edge. At width 5, half is
      // 2 and the row's alpha runs 255, 255, 255, 128, 0.
      const uint32_t half = (width - 1) / 2;
      const uint16_t alpha = static_cast<uint16_t>(x <= half ? 255 : 255 - (x - half) * 255 / (width - 1 - half));
      png.samples.insert(png.samples.end(), {red, green, blue, alpha});
    }
  }
  return EncodePng(png);
}

}  // namespace zadtest
