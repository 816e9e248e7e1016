#include "decoders/bmp_converter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace zad {

namespace {

// The file header: type, size, two reserved words, pixel offset.
constexpr uint32_t FileHeaderBytes = 14;
// The source palette's room; a larger colour table keeps its first entries only.
constexpr uint32_t SourcePaletteEntries = 256;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool IsKnownHeaderSize(uint32_t size) {
  return size == BmpCoreHeader || size == BmpInfoHeader || size == BmpV4Header ||
         size == BmpV5Header;
}

bool IsSupportedBitCount(uint16_t bitCount) {
  switch (bitCount) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32:
      return true;
    default:
      return false;
  }
}

// 32-bit pixels are stored as 24-bit frames; every other bit count is its own depth.
int32_t SourceDepthOf(const BmpHeader& header) {
  return header.biBitCount > 24 ? 24 : header.biBitCount;
}

// Rows as many as the height says, whichever way they are stored.
uint32_t RowCountOf(const BmpHeader& header) {
  const int64_t height = header.biHeight;
  return static_cast<uint32_t>(height < 0 ? -height : height);
}

// File rows are blue, green, red; frame rows red, green, blue.
void SwapRedAndBlue(uint8_t* row, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
}

// Blue, green, red, reserved becomes red, green, blue.
void NarrowWideRow(const uint8_t* fileRow, uint8_t* row, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x) {
    row[3 * x] = fileRow[4 * x + 2];
    row[3 * x + 1] = fileRow[4 * x + 1];
    row[3 * x + 2] = fileRow[4 * x];
  }
}

}  // namespace

BmpConverter::BmpConverter(int32_t notifyId) : ImageConverter(notifyId) {}

bool BmpConverter::ReadInfo(ImageFile& file, ImageInfo* info) {
  if (info == nullptr) return false;
  // Up to and including the bit count of the longest header form.
  uint8_t bytes[30] = {};
  constexpr size_t throughHeaderSize = FileHeaderBytes + 4;
  bool understood = file.Read(bytes, 2) == 2 && Le16(bytes) == BmpSignature &&
                    file.Read(bytes + 2, throughHeaderSize - 2) == throughHeaderSize - 2;
  if (understood) {
    const uint32_t headerSize = Le32(bytes + FileHeaderBytes);
    const uint8_t* fields = bytes + throughHeaderSize;
    if (headerSize == BmpCoreHeader) {
      understood = file.Read(bytes + throughHeaderSize, 8) == 8;
      info->width = Le16(fields);
      info->height = Le16(fields + 2);
      info->bitsPerPixel = Le16(fields + 6);
    } else if (IsKnownHeaderSize(headerSize)) {
      understood = file.Read(bytes + throughHeaderSize, 12) == 12;
      info->width = static_cast<int32_t>(Le32(fields));
      info->height = static_cast<int32_t>(Le32(fields + 4));
      info->bitsPerPixel = Le16(fields + 10);
    } else {
      understood = false;
    }
  }
  file.Seek(0, SeekStart);
  return understood;
}

bool BmpConverter::ReadImage(ImageFile& file, int32_t /*length*/) {
  SetInputFile(&file);
  if (!ReadHeaders(file)) return false;
  AddStatusAndNotify(StatusHeaderRead);
  ReadColourTable(file);
  AddStatusAndNotify(StatusColourTableRead);
  if (!ReadPixels(file)) return false;
  CountFrame();
  AddStatusAndNotify(StatusImageRead | StatusImageComplete);
  return true;
}

ColourRecord BmpConverter::FirstPixelColour() const {
  ColourRecord colour;
  const BitmapFrame* frame = GetFrame(0);
  if (frame != nullptr) ReadColour(frame->data.get(), 0, colour);
  return colour;
}

// Reads both headers from where the file stands, refuses what cannot be decoded, and
// chooses the source depth.
bool BmpConverter::ReadHeaders(ImageFile& file) {
  header_ = BmpHeader{};
  uint8_t bytes[FileHeaderBytes + BmpV5Header];
  constexpr size_t throughHeaderSize = FileHeaderBytes + 4;
  if (file.Read(bytes, throughHeaderSize) != throughHeaderSize) return false;
  header_.bfType = Le16(bytes);
  if (header_.bfType != BmpSignature) return false;
  header_.bfSize = Le32(bytes + 2);
  header_.bfReserved1 = Le16(bytes + 6);
  header_.bfReserved2 = Le16(bytes + 8);
  header_.bfOffBits = Le32(bytes + 10);
  header_.biSize = Le32(bytes + FileHeaderBytes);
  if (!IsKnownHeaderSize(header_.biSize)) return false;
  // A file too short for its own headers is refused.
  const size_t rest = header_.biSize - 4;
  if (file.Read(bytes + throughHeaderSize, rest) != rest) return false;

  const uint8_t* info = bytes + FileHeaderBytes;
  if (header_.biSize == BmpCoreHeader) {
    header_.biWidth = Le16(info + 4);
    header_.biHeight = Le16(info + 6);
    header_.biPlanes = Le16(info + 8);
    header_.biBitCount = Le16(info + 10);
    header_.biClrUsed = header_.biBitCount <= 8 ? 1u << header_.biBitCount : 0;
  } else {
    header_.biWidth = static_cast<int32_t>(Le32(info + 4));
    header_.biHeight = static_cast<int32_t>(Le32(info + 8));
    header_.biPlanes = Le16(info + 12);
    header_.biBitCount = Le16(info + 14);
    header_.biCompression = Le32(info + 16);
    header_.biSizeImage = Le32(info + 20);
    header_.biXPelsPerMeter = Le32(info + 24);
    header_.biYPelsPerMeter = Le32(info + 28);
    header_.biClrUsed = Le32(info + 32);
    header_.biClrImportant = Le32(info + 36);
    // The rest of a longer header (masks, colour space, profile) plays no part.
  }
  if (!HeaderIsSupported()) return false;
  // Without bit fields (a 12-byte header has no compression field) 16-bit pixels are
  // 5-5-5; with bit fields they are 5-5-5 when the masks say so, else read as 5-6-5.
  if (header_.biBitCount == 16 &&
      (header_.biCompression == BmpUncompressed || HasFiveFiveFiveMasks(file, info))) {
    header_.biBitCount = 15;
  }

  const int32_t depth = SourceDepthOf(header_);
  SetSourceDepth(depth);
  SetSourceRowBytes(BytesPerRow(static_cast<uint32_t>(header_.biWidth), false, depth));
  return true;
}

// Whether the red, green and blue masks of a bit-field file are those of 5-5-5 pixels.
// Headers from 108 bytes on hold the masks; after a 40-byte header they are the 12 bytes
// that follow it (where the file stands), unless the rows begin there instead, as some
// writers that declare bit fields leave the masks out.
bool BmpConverter::HasFiveFiveFiveMasks(ImageFile& file, const uint8_t* info) const {
  constexpr uint32_t maskBytes = 12;
  uint8_t masks[maskBytes];
  if (header_.biSize >= BmpV4Header) {
    std::memcpy(masks, info + BmpInfoHeader, maskBytes);
  } else if (header_.bfOffBits < FileHeaderBytes + BmpInfoHeader + maskBytes ||
             file.Read(masks, maskBytes) != maskBytes) {
    return false;
  }
  return Le32(masks) == 0x7C00 && Le32(masks + 4) == 0x03E0 && Le32(masks + 8) == 0x001F;
}

// Depths the pixel readers know, uncompressed rows, and dimensions that a frame's
// 16-bit fields can hold.
bool BmpConverter::HeaderIsSupported() const {
  if (!IsSupportedBitCount(header_.biBitCount)) return false;
  if (header_.biCompression != BmpUncompressed && header_.biCompression != BmpBitFields) {
    return false;
  }
  if (header_.biWidth <= 0 || static_cast<uint32_t>(header_.biWidth) > MaxFrameDimension) {
    return false;
  }
  const uint32_t rows = RowCountOf(header_);
  return rows != 0 && rows <= MaxFrameDimension;
}

// Copies the colour table into the source palette as red, green, blue. Entries that
// the file does not supply, and every entry beyond the table, are black.
void BmpConverter::ReadColourTable(ImageFile& file) {
  uint32_t entries = header_.biClrUsed;
  if (entries == 0 && header_.biBitCount <= 8) entries = 1u << header_.biBitCount;
  const uint32_t kept = std::min(entries, SourcePaletteEntries);
  SetSourcePaletteCount(static_cast<int32_t>(kept));
  if (kept == 0) return;

  const uint32_t entryBytes = header_.biSize == BmpCoreHeader ? 3 : 4;
  uint8_t table[SourcePaletteEntries * 4] = {};
  file.Seek(static_cast<int32_t>(FileHeaderBytes + header_.biSize), SeekStart);
  file.Read(table, kept * entryBytes);

  uint8_t* palette = MutableSourcePalette();
  std::memset(palette, 0, SourcePaletteEntries * 3);
  for (uint32_t i = 0; i < kept; ++i) {
    const uint8_t* entry = table + i * entryBytes;
    palette[3 * i] = entry[2];
    palette[3 * i + 1] = entry[1];
    palette[3 * i + 2] = entry[0];
  }
}

// Reads the pixel rows into a new frame, top row first. Rows that the file does not
// supply keep the frame's zero fill.
bool BmpConverter::ReadPixels(ImageFile& file) {
  const uint32_t width = static_cast<uint32_t>(header_.biWidth);
  const uint32_t height = RowCountOf(header_);
  const int32_t depth = SourceDepthOf(header_);
  const bool wide = header_.biBitCount == 32;
  const uint32_t rowBytes = BytesPerRow(width, false, depth);
  // 32-bit file rows are whole words already; the others are padded to 4 bytes.
  const uint32_t fileRowBytes = wide ? 4 * width : rowBytes;
  const uint32_t padding = wide ? 0 : (4 - rowBytes % 4) % 4;

  uint32_t size = 0;
  if (!FrameDataSize(height, rowBytes, size)) return false;
  std::unique_ptr<uint8_t[]> fileRow;
  if (wide) {
    fileRow.reset(new (std::nothrow) uint8_t[fileRowBytes]);
    if (!fileRow) return false;
  }
  BitmapFrame* frame = CreateFrame(size);
  if (frame == nullptr) return false;
  frame->width = static_cast<uint16_t>(width);
  frame->height = static_cast<uint16_t>(height);

  // An offset beyond what a seek can reach lies beyond the file: no row is supplied.
  if (header_.bfOffBits > INT32_MAX ||
      !file.Seek(static_cast<int32_t>(header_.bfOffBits), SeekStart)) {
    return true;
  }
  const bool topDown = header_.biHeight < 0;
  if (topDown) BeginFrameRows();  // rows are final one by one, from the top
  for (uint32_t i = 0; i < height; ++i) {
    uint8_t* row = frame->data.get() + static_cast<size_t>(topDown ? i : height - 1 - i) * rowBytes;
    size_t got = 0;
    if (wide) {
      got = file.Read(fileRow.get(), fileRowBytes);
      std::memset(fileRow.get() + got, 0, fileRowBytes - got);
      NarrowWideRow(fileRow.get(), row, width);
    } else {
      got = file.Read(row, rowBytes);
      if (depth == 24) SwapRedAndBlue(row, width);
    }
    if (got < fileRowBytes) break;  // the file ends here
    uint8_t discarded[3];
    if (padding != 0) file.Read(discarded, padding);
    if (topDown) FrameRowsFinal(i + 1);
  }
  if (topDown) FrameRowsFinal(height);  // rows the file does not supply stay black
  return true;
}

}  // namespace zad
