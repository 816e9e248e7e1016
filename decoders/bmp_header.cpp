#include "decoders/bmp_header.h"

#include <cstdio>
#include <string>

#include "convert/bitmap_frame.h"
#include "convert/size_reasons.h"
#include "io/byte_order.h"

namespace zad {

namespace {

// Bytes of the masks that follow a 40-byte header in a bit-field file: red, green, blue,
// and with alpha bit fields alpha.
constexpr uint32_t MaskBytes = 12;
constexpr uint32_t AlphaMaskBytes = 4;
// A 40-byte header's fields up to and including the bit count; a 12-byte header's.
constexpr size_t InfoBytesThroughBitCount = 16;
constexpr size_t CoreBytesThroughBitCount = 12;

// The masks of the pixel layouts that have readers of their own.
constexpr BmpMasks Masks555{0x7C00, 0x03E0, 0x001F};
constexpr BmpMasks Masks565{0xF800, 0x07E0, 0x001F};
constexpr BmpMasks MasksBgrx{0x00FF0000, 0x0000FF00, 0x000000FF};

bool operator==(const BmpMasks& a, const BmpMasks& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool IsKnownHeaderSize(uint32_t size) {
  return size == BmpCoreHeader || size == BmpInfoHeader || size == BmpV4Header || size == BmpV5Header;
}

bool IsSupportedBitCount(uint16_t bitCount) {
  switch (bitCount) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32:
      return true;
    default:
      return false;
  }
}

bool IsBitFields(uint32_t compression) {
  return compression == BmpBitFields || compression == BmpAlphaBitFields;
}

// The fields after the header size, from a header of the given size (zeros where the
// file was cut short).
void DecodeInfoHeader(const uint8_t* info, BmpHeader& header) {
  if (header.biSize == BmpCoreHeader) {
    header.biWidth = ReadLe16(info + 4);
    header.biHeight = ReadLe16(info + 6);
    header.biPlanes = ReadLe16(info + 8);
    header.biBitCount = ReadLe16(info + 10);
    header.biClrUsed = header.biBitCount <= 8 ? 1u << header.biBitCount : 0;
    return;
  }
  header.biWidth = static_cast<int32_t>(ReadLe32(info + 4));
  header.biHeight = static_cast<int32_t>(ReadLe32(info + 8));
  header.biPlanes = ReadLe16(info + 12);
  header.biBitCount = ReadLe16(info + 14);
  header.biCompression = ReadLe32(info + 16);
  header.biSizeImage = ReadLe32(info + 20);
  header.biXPelsPerMeter = ReadLe32(info + 24);
  header.biYPelsPerMeter = ReadLe32(info + 28);
  header.biClrUsed = ReadLe32(info + 32);
  header.biClrImportant = ReadLe32(info + 36);
}

BmpMasks DecodeMasks(const uint8_t* bytes) { return {ReadLe32(bytes), ReadLe32(bytes + 4), ReadLe32(bytes + 8), 0}; }

// The colour masks of a bit-field file, false when it has none. Headers from 108 bytes
// on hold them; after a 40-byte header they are the 12 bytes that follow it (where the
// file stands), unless the rows begin there instead, as some writers that declare bit
// fields leave the masks out. Masks that are all empty count as none.
bool ReadMasks(ImageFile& file, const BmpHeader& header, const uint8_t* info, BmpMasks& masks) {
  if (header.biSize >= BmpV4Header) {
    masks = DecodeMasks(info + BmpInfoHeader);
    masks.alpha = ReadLe32(info + BmpInfoHeader + MaskBytes);
  } else {
    uint8_t bytes[MaskBytes + AlphaMaskBytes];
    if (header.bfOffBits < BmpFileHeaderBytes + BmpInfoHeader + MaskBytes ||
        file.Read(bytes, MaskBytes) != MaskBytes) {
      return false;
    }
    masks = DecodeMasks(bytes);
    if (header.biCompression == BmpAlphaBitFields &&
        header.bfOffBits >= BmpFileHeaderBytes + BmpInfoHeader + MaskBytes + AlphaMaskBytes &&
        file.Read(bytes + MaskBytes, AlphaMaskBytes) == AlphaMaskBytes) {
      masks.alpha = ReadLe32(bytes + MaskBytes);
    }
  }
  return (masks.red | masks.green | masks.blue) != 0;
}

// Bit-field pixels without masks keep the layout that such files have always been read
// with: 5-6-5 at 16 bits, blue, green, red, reserved at 32.
BmpPixels ColourPixelsOf(const BmpHeader& header, bool hasMasks, const BmpMasks& masks) {
  if (header.biBitCount == 24) return BmpPixels::Bgr24;
  const bool fields = IsBitFields(header.biCompression);
  if (header.biBitCount == 16) {
    if (!fields || (hasMasks && masks == Masks555)) return BmpPixels::Rgb555;
    return !hasMasks || masks == Masks565 ? BmpPixels::Rgb565 : BmpPixels::Masked16;
  }
  return !fields || !hasMasks || masks == MasksBgrx ? BmpPixels::Bgrx32 : BmpPixels::Masked32;
}

// A mask is empty or one run of set bits.
bool IsOneRun(uint32_t mask) {
  if (mask == 0) return true;
  const uint32_t run = mask >> __builtin_ctz(mask);
  return (run & (run + 1)) == 0;
}

BmpProblem MaskProblem(const BmpMasks& masks) {
  if (!IsOneRun(masks.red) || !IsOneRun(masks.green) || !IsOneRun(masks.blue)) {
    return BmpProblem::MaskNotOneRun;
  }
  if ((masks.red & masks.green) != 0 || (masks.red & masks.blue) != 0 || (masks.green & masks.blue) != 0) {
    return BmpProblem::MasksOverlap;
  }
  return BmpProblem::None;
}

// Run-length encoding fits one depth each and, since its rows may end early and skip
// ahead, only the bottom-up order it was defined for.
BmpProblem RunLengthProblem(const BmpHeader& header) {
  const uint16_t fits = header.biCompression == BmpRunLength8 ? 8 : 4;
  if (header.biBitCount != fits) return BmpProblem::RunLengthBitCount;
  if (header.biHeight < 0) return BmpProblem::RunLengthTopDown;
  return BmpProblem::None;
}

// Compression 3 (and 6) at depths without colour channels of their own has always been
// read as uncompressed rows.
BmpProblem CompressionProblem(const BmpHeader& header) {
  switch (header.biCompression) {
    case BmpUncompressed:
    case BmpBitFields:
    case BmpAlphaBitFields:
      return BmpProblem::None;
    case BmpRunLength8:
    case BmpRunLength4:
      return RunLengthProblem(header);
    default:
      return BmpProblem::Compression;
  }
}

BmpProblem DimensionProblem(const BmpHeader& header) {
  if (header.biWidth <= 0 || header.biHeight == 0) return BmpProblem::NoPixels;
  if (static_cast<uint32_t>(header.biWidth) > MaxFrameDimension || BmpRowCount(header) > MaxFrameDimension) {
    return BmpProblem::DimensionsTooLarge;
  }
  return BmpProblem::None;
}

// How the pixels are stored, and any colour masks, once the compression is accepted.
BmpProblem ChoosePixels(ImageFile& file, const uint8_t* info, BmpHeaders& headers) {
  const BmpHeader& header = headers.header;
  if (header.biCompression == BmpRunLength8) {
    headers.pixels = BmpPixels::RunLength8;
  } else if (header.biCompression == BmpRunLength4) {
    headers.pixels = BmpPixels::RunLength4;
  } else if (header.biBitCount <= 8) {
    headers.pixels = BmpPixels::Indexed;
  } else {
    // 24-bit pixels declared as bit fields have always been read as plain ones.
    const bool fields = IsBitFields(header.biCompression) && header.biBitCount != 24;
    const bool hasMasks = fields && ReadMasks(file, header, info, headers.masks);
    if (hasMasks) {
      const BmpProblem problem = MaskProblem(headers.masks);
      if (problem != BmpProblem::None) return problem;
    }
    headers.pixels = ColourPixelsOf(header, hasMasks, headers.masks);
  }
  return BmpProblem::None;
}

const char* BmpCompressionName(uint32_t compression) {
  switch (compression) {
    case 1:
      return "RLE8";
    case 2:
      return "RLE4";
    case 4:
      return "JPEG";
    case 5:
      return "PNG";
    case 6:
      return "alpha bit fields";
    case 11:
      return "CMYK";
    case 12:
      return "CMYK RLE8";
    case 13:
      return "CMYK RLE4";
    default:
      return nullptr;
  }
}

// Hexadecimal, as masks are written.
std::string Hex(uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string MaskList(const BmpMasks& masks) {
  return "red " + Hex(masks.red) + ", green " + Hex(masks.green) + ", blue " + Hex(masks.blue);
}

std::string CompressionReason(uint32_t compression) {
  const char* name = BmpCompressionName(compression);
  return std::string("unsupported variant: compressed BMP (") +
         (name != nullptr ? name : ("compression " + std::to_string(compression)).c_str()) + ")";
}

}  // namespace

bool IsShiftedMaskLayout(const BmpMasks& masks) { return masks == Masks555 || masks == Masks565; }

const char* BmpProblemText(BmpProblem problem) {
  switch (problem) {
    case BmpProblem::None: return "a bitmap the decoder reads";
    case BmpProblem::NoSignature: return "no 'BM' signature";
    case BmpProblem::HeaderCut: return "the file ends inside its header";
    case BmpProblem::HeaderSize: return "an information header of unknown size";
    case BmpProblem::BitCount: return "a bit count other than 1, 2, 4, 8, 16, 24 or 32";
    case BmpProblem::Compression: return "a compression other than none, RLE8, RLE4 or bit fields";
    case BmpProblem::RunLengthBitCount: return "RLE8 at other than 8 bits per pixel, or RLE4 at other than 4";
    case BmpProblem::RunLengthTopDown: return "run-length encoded rows stored top row first";
    case BmpProblem::MaskNotOneRun: return "a colour mask whose bits are not one run";
    case BmpProblem::MasksOverlap: return "colour masks that share bits";
    case BmpProblem::NoPixels: return "a width or height of no pixels";
    case BmpProblem::DimensionsTooLarge: return "more than 65535 pixels wide or high";
    case BmpProblem::TooManyPixels: return "more than 2^28 pixels";
  }
  return "";
}

BmpProblem ReadBmpHeaders(ImageFile& file, BmpHeaders& headers) {
  headers = BmpHeaders{};
  BmpHeader& header = headers.header;
  uint8_t bytes[BmpFileHeaderBytes + BmpV5Header] = {};
  constexpr size_t throughHeaderSize = BmpFileHeaderBytes + 4;
  if (file.Read(bytes, 2) != 2 || ReadLe16(bytes) != BmpSignature) return BmpProblem::NoSignature;
  if (file.Read(bytes + 2, throughHeaderSize - 2) != throughHeaderSize - 2) return BmpProblem::HeaderCut;
  header.bfType = ReadLe16(bytes);
  header.bfSize = ReadLe32(bytes + 2);
  header.bfReserved1 = ReadLe16(bytes + 6);
  header.bfReserved2 = ReadLe16(bytes + 8);
  header.bfOffBits = ReadLe32(bytes + 10);
  header.biSize = ReadLe32(bytes + BmpFileHeaderBytes);
  if (!IsKnownHeaderSize(header.biSize)) return BmpProblem::HeaderSize;

  const size_t rest = header.biSize - 4;
  const size_t got = file.Read(bytes + throughHeaderSize, rest);
  const uint8_t* info = bytes + BmpFileHeaderBytes;
  DecodeInfoHeader(info, header);
  const size_t throughBitCount = header.biSize == BmpCoreHeader ? CoreBytesThroughBitCount : InfoBytesThroughBitCount;
  headers.dimensionsRead = got + 4 >= throughBitCount;
  // A file too short for its own headers is refused.
  if (got != rest) return BmpProblem::HeaderCut;

  if (!IsSupportedBitCount(header.biBitCount)) return BmpProblem::BitCount;
  BmpProblem problem = CompressionProblem(header);
  if (problem == BmpProblem::None) problem = DimensionProblem(header);
  if (problem == BmpProblem::None) problem = ChoosePixels(file, info, headers);
  return problem;
}

uint32_t BmpRowCount(const BmpHeader& header) {
  const int64_t height = header.biHeight;
  return static_cast<uint32_t>(height < 0 ? -height : height);
}

int32_t BmpSourceDepth(BmpPixels pixels, uint16_t bitCount) {
  switch (pixels) {
    case BmpPixels::Indexed: return bitCount;
    case BmpPixels::RunLength8: return 8;
    case BmpPixels::RunLength4: return 4;
    case BmpPixels::Rgb555: return 15;
    case BmpPixels::Rgb565: return 16;
    default: return 24;
  }
}

BmpProblem BmpSizeProblem(const BmpHeaders& headers) {
  const BmpHeader& header = headers.header;
  return ImagePixelsSupported(static_cast<uint32_t>(header.biWidth), BmpRowCount(header)) ? BmpProblem::None
                                                                                          : BmpProblem::TooManyPixels;
}

std::string BmpProblemReason(BmpProblem problem, const BmpHeaders& headers) {
  const BmpHeader& header = headers.header;
  const std::string variant = "unsupported variant: ";
  switch (problem) {
    case BmpProblem::None:
      return "";
    case BmpProblem::NoSignature:
      return "not a BMP file (no 'BM' signature)";
    case BmpProblem::HeaderCut:
      return "truncated: the file ends inside its header";
    case BmpProblem::HeaderSize:
      return variant + "a " + std::to_string(header.biSize) + "-byte information header";
    case BmpProblem::BitCount:
      return variant + std::to_string(header.biBitCount) + " bits per pixel";
    case BmpProblem::Compression:
      return CompressionReason(header.biCompression);
    case BmpProblem::RunLengthBitCount:
      return CompressionReason(header.biCompression) + " at " + std::to_string(header.biBitCount) +
             " bits per pixel";
    case BmpProblem::RunLengthTopDown:
      return variant + BmpProblemText(problem);
    case BmpProblem::MaskNotOneRun:
    case BmpProblem::MasksOverlap:
      return variant + BmpProblemText(problem) + " (" + MaskList(headers.masks) + ")";
    case BmpProblem::NoPixels:
    case BmpProblem::DimensionsTooLarge:
      return DimensionReason(header.biWidth, BmpRowCount(header));
    case BmpProblem::TooManyPixels:
      return TooManyPixelsReason(static_cast<uint32_t>(header.biWidth), BmpRowCount(header));
  }
  return "";
}

}  // namespace zad
