/*
 * Encodes a one-screen, at most one-image GIF into a byte vector through giflib, then edits such
 * files by computed offsets. The encoder's output reaches the vector through a write callback, and
 * a refused step ends the process. GifImageDataOffset recomputes the layout from the same
 * GifImage, so the byte-level edits need the image the file was encoded from. Codes must be
 * replaced before the colour tables are dropped, since dropping them shifts the data away from
 * that offset.
 */
#include "support/gif_writer.h"

#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>

namespace zadtest {
namespace {

constexpr size_t ScreenHeaderBytes = 13;
constexpr size_t GraphicControlBytes = 8;  // introducer, label, size, 4 bytes, terminator
// The separator, four 16-bit position and size fields, and the flags byte last.
constexpr size_t ImageDescriptorBytes = 10;
constexpr uint8_t TableFlag = 0x80;

// Never returns, so callers use a pointer after its null check without a further branch.
[[noreturn]] void FixtureBug(const char* what) {
  std::fprintf(stderr, "gif_writer: giflib refused the fixture: %s\n", what);
  std::abort();
}

// giflib takes a returned count other than the requested one as a failed write.
int AppendBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// A giflib colour map of the table; null for an empty table.
ColorMapObject* MakeMap(const std::vector<uint8_t>& table) {
  if (table.empty()) return nullptr;
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(table.size() / 3), nullptr);
  if (map == nullptr) FixtureBug("a colour table that is not a power of two");
  for (int i = 0; i < map->ColorCount; ++i) {
    map->Colors[i] = GifColorType{table[3 * i], table[3 * i + 1], table[3 * i + 2]};
  }
  return map;
}

// The rows in the order the file stores them.
std::vector<uint32_t> StoredRowOrder(uint32_t height, bool interlaced) {
  std::vector<uint32_t> rows;
  if (!interlaced) {
    for (uint32_t y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  // First row and step of each pass: height 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
  // A pass that starts at or below the bottom edge adds nothing.
  const uint32_t passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
  for (const auto& pass : passes) {
    for (uint32_t y = pass[0]; y < height; y += pass[1]) rows.push_back(y);
  }
  return rows;
}

void WriteImage(GifFileType* gif, const GifImage& image) {
  if (image.transparentIndex >= 0) {
    // The flag that an index is transparent, a zero delay in two bytes, then the index. The
    // extension applies to the image that follows it, so it goes first.
    const uint8_t control[4] = {0x01, 0, 0, static_cast<uint8_t>(image.transparentIndex)};
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof control, control) == GIF_ERROR) {
      FixtureBug("graphic control extension");
    }
  }
  ColorMapObject* local = MakeMap(image.localTable);
  const int described = EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, image.interlaced, local);
  // giflib keeps its own copy of the map, so ours is freed before the result is checked.
  GifFreeMapObject(local);
  if (described == GIF_ERROR) FixtureBug("image descriptor");
  std::vector<GifPixelType> line(image.width);
  // EGifPutLine stores rows in the order given and does not interlace them itself, so they are
  // fetched here in stored order.
  for (uint32_t y : StoredRowOrder(image.height, image.interlaced)) {
    for (uint32_t x = 0; x < image.width; ++x) line[x] = image.indices.at(size_t{y} * image.width + x);
    if (EGifPutLine(gif, line.data(), image.width) == GIF_ERROR) FixtureBug("image row");
  }
}

}  // namespace

std::vector<uint8_t> EncodeGif(const GifImage& image) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendBytes, &error);
  if (gif == nullptr) FixtureBug("open");
  // Must precede the screen descriptor, which is written together with the signature.
  EGifSetGifVersion(gif, image.gif89);
  ColorMapObject* global = MakeMap(image.globalTable);
  const int screen = EGifPutScreenDesc(gif, image.screenWidth, image.screenHeight, 8, 0, global);
  GifFreeMapObject(global);
  if (screen == GIF_ERROR) FixtureBug("screen descriptor");
  if (image.hasImage) WriteImage(gif, image);
  if (EGifCloseFile(gif, &error) == GIF_ERROR) FixtureBug("close");
  return out;
}

// With a two-entry global table, no local table and no transparent index: 13 + 6 + 10 = 29.
size_t GifImageDataOffset(const GifImage& image) {
  return ScreenHeaderBytes + image.globalTable.size() + (image.transparentIndex >= 0 ? GraphicControlBytes : 0) +
         ImageDescriptorBytes + image.localTable.size();
}

std::vector<uint8_t> DropColourTables(const GifImage& image, std::vector<uint8_t> gif) {
  // The local table ends where the image data begins. It is removed first because erasing the
  // global table would move it.
  const size_t localAt = GifImageDataOffset(image) - image.localTable.size();
  if (!image.localTable.empty()) {
    gif[localAt - 1] &= static_cast<uint8_t>(~TableFlag);
    gif.erase(gif.begin() + static_cast<std::ptrdiff_t>(localAt),
              gif.begin() + static_cast<std::ptrdiff_t>(localAt + image.localTable.size()));
  }
  if (!image.globalTable.empty()) {
    // Byte 10 holds the screen's flags, after the 6-byte signature and two 16-bit sizes.
    gif[10] &= static_cast<uint8_t>(~TableFlag);
    gif.erase(gif.begin() + ScreenHeaderBytes,
              gif.begin() + static_cast<std::ptrdiff_t>(ScreenHeaderBytes + image.globalTable.size()));
  }
  return gif;
}

std::vector<uint8_t> WithImageCodes(const GifImage& image, const std::vector<uint8_t>& gif, uint8_t codeSize,
                                    const std::vector<uint16_t>& codes) {
  std::vector<uint8_t> packed;
  uint32_t bits = 0;
  int filled = 0;
  // Codes take one bit more than the code size and must fit that width, or they would overlap the
  // next. For size 2, codes 4, 1, 5 make 4 + 8 + 320 = 332, stored as 0x4C, 0x01.
  const int codeBits = codeSize + 1;
  for (uint16_t code : codes) {
    bits |= static_cast<uint32_t>(code) << filled;
    filled += codeBits;
    while (filled >= 8) {
      packed.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      filled -= 8;
    }
  }
  if (filled > 0) packed.push_back(static_cast<uint8_t>(bits));
  const size_t at = GifImageDataOffset(image);
  std::vector<uint8_t> out(gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(at));
  out.push_back(codeSize);
  // A single length byte covers the block, so the packed codes may take at most 255 bytes.
  out.push_back(static_cast<uint8_t>(packed.size()));
  out.insert(out.end(), packed.begin(), packed.end());
  out.push_back(0);     // the end of the image's data
  out.push_back(0x3B);  // the file's trailer
  return out;
}

std::vector<uint8_t> GifClaiming(uint16_t width, uint16_t height) {
  GifImage gif;
  gif.screenWidth = width;
  gif.screenHeight = height;
  gif.globalTable = {0, 0, 0, 255, 255, 255};
  // The requested size goes into the screen descriptor alone; the pixel sits at 0, 0 and uses the
  // white entry.
  gif.width = gif.height = 1;
  gif.indices = {1};
  return EncodeGif(gif);
}

}  // namespace zadtest
