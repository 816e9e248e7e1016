#include "exports/header_inspection.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "convert/bitmap_frame.h"
#include "convert/image_converter.h"
#include "decoders/bmp_header.h"
#include "decoders/gif_converter.h"
#include "decoders/webp_converter.h"
#include "zadsplash.h"

namespace zad {
namespace {

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | static_cast<uint32_t>(p[1] << 16 | p[2] << 8 | p[3]); }

const char Truncated[] = "truncated: the file ends inside its header";

std::string Dimensions(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// The first count bytes of the file (fewer when it is shorter).
std::vector<uint8_t> ReadHead(ImageFile& file, size_t count) {
  std::vector<uint8_t> head(count);
  head.resize(file.Read(head.data(), count));
  return head;
}

// The next byte, or -1 at the end of the file (ReadByte cannot tell 0xFF from the end).
int NextByte(ImageFile& file) {
  uint8_t byte = 0;
  return file.Read(&byte, 1) == 1 ? byte : -1;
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

// The BMP decoder's own judgement of the headers, in a user's words.
std::string BmpReason(BmpProblem problem, const BmpHeaders& headers) {
  const BmpHeader& header = headers.header;
  const std::string variant = "unsupported variant: ";
  switch (problem) {
    case BmpProblem::None:
      return "";
    case BmpProblem::NoSignature:
      return "not a BMP file (no 'BM' signature)";
    case BmpProblem::HeaderCut:
      return Truncated;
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

std::string InspectBmp(ImageFile& file) {
  BmpHeaders headers;
  BmpProblem problem = ReadBmpHeaders(file, headers);
  if (problem == BmpProblem::None) problem = BmpSizeProblem(headers);
  return BmpReason(problem, headers);
}

bool ValidPngDepth(uint8_t colourType, uint8_t depth) {
  switch (colourType) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

std::string InspectPng(ImageFile& file) {
  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const std::vector<uint8_t> head = ReadHead(file, 33);
  if (head.size() < 8 || std::memcmp(head.data(), Signature, 8) != 0) return "damaged: not a PNG signature";
  if (head.size() < 33) return Truncated;
  if (Be32(&head[8]) != 13 || std::memcmp(&head[12], "IHDR", 4) != 0) return "damaged: the first chunk is not IHDR";
  // A wrong CRC is no reason: the decoder uses critical chunks whatever their CRC.
  const uint8_t depth = head[24];
  const uint8_t colourType = head[25];
  if (!ValidPngDepth(colourType, depth)) {
    return "damaged: bit depth " + std::to_string(depth) + " with colour type " + std::to_string(colourType);
  }
  if (head[26] != 0 || head[27] != 0 || head[28] > 1) return "damaged: unknown compression, filter or interlace method";
  return DimensionReason(Be32(&head[16]), Be32(&head[20]));
}

// Walks the marker segments up to the frame header and judges it.
std::string InspectJpeg(ImageFile& file) {
  uint8_t bytes[8];
  if (file.Read(bytes, 2) != 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return "damaged: no start-of-image marker";
  for (;;) {
    int c = NextByte(file);
    if (c != 0xFF) return c < 0 ? "truncated: the file ends before the frame header" : "damaged: a marker is missing";
    while (c == 0xFF) c = NextByte(file);
    if (c < 0) return "truncated: the file ends before the frame header";
    const uint8_t marker = static_cast<uint8_t>(c);
    if (marker == 0xD9) return "damaged: the image ends before its frame header";
    if (marker == 0xDA) return "damaged: image data before the frame header";
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length field
    if (file.Read(bytes, 2) != 2) return "truncated: the file ends before the frame header";
    const uint16_t length = Be16(bytes);
    if (length < 2) return "damaged: a marker segment shorter than its length field";
    const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (!frameHeader) {
      if (!file.Seek(length - 2, SeekCurrent)) return "truncated: the file ends before the frame header";
      continue;
    }
    if (length < 8 || file.Read(bytes, 6) != 6) return "truncated: the file ends inside the frame header";
    const int process = marker - 0xC0;
    if (process == 3 || process == 7 || process == 11 || process == 15) return "unsupported variant: lossless JPEG";
    if (process == 5 || process == 6 || process == 13 || process == 14) return "unsupported variant: hierarchical JPEG";
    if (bytes[0] != 8) return "unsupported variant: " + std::to_string(bytes[0]) + "-bit samples";
    const uint16_t height = Be16(bytes + 1);
    const uint16_t width = Be16(bytes + 3);
    if (height == 0) return "unsupported variant: the height follows the image data (DNL marker)";
    if (width == 0) return "damaged: the frame header states a width of 0";
    const uint8_t components = bytes[5];
    if (components == 4) return "unsupported variant: CMYK JPEG (four colour components)";
    if (components != 1 && components != 3) {
      return "unsupported variant: " + std::to_string(components) + " colour components";
    }
    return DimensionReason(width, height);
  }
}

// The GIF and WebP decoders state their own reasons: the image read is made again, as
// the run made it.
template <typename Decoder>
std::string InspectByDecoding(ImageFile& file) {
  Decoder decoder(0);
  decoder.ReadImage(file, 0);
  decoder.ReleaseFrames();
  return decoder.Refusal();
}

}  // namespace

// Within MaxImagePixels every frame fits its 32-bit data size, at any depth.
std::string DimensionReason(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return "damaged: the header states " + Dimensions(width, height) + " pixels";
  if (width > MaxFrameDimension || height > MaxFrameDimension) {
    return TooLargeDimensionsReason(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
  }
  if (!ImagePixelsSupported(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) {
    return TooManyPixelsReason(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
  }
  return "";
}

std::string InspectImageHeader(ImageFile& file, int32_t imageType) {
  if (!file.Seek(0, SeekStart)) return "";
  switch (imageType) {
    case ImageBmp:
      return InspectBmp(file);
    case ImagePng:
      return InspectPng(file);
    case ImageJpeg:
      return InspectJpeg(file);
    case ImageGif:
      return InspectByDecoding<GifConverter>(file);
    case ImageWebp:
      return InspectByDecoding<WebpConverter>(file);
    default:
      return "";
  }
}

}  // namespace zad
