/*
 * Names why a PNG or JPEG header would be refused, from the header bytes alone, without decoding
 * pixels. InspectImageHeader rewinds the file and picks the check by type; each check returns at
 * its first finding, so the order of the tests decides which reason is told. A header that passes
 * them all is left to DimensionReason, whose answer is returned as it is. The file position is the
 * only state the steps share.
 */
#include "exports/header_inspection.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "convert/image_type.h"
#include "convert/size_reasons.h"

namespace zad {
namespace {

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// The first byte is widened before its shift: as an int, 0x80 << 24 would run into the sign bit.
uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | static_cast<uint32_t>(p[1] << 16 | p[2] << 8 | p[3]); }

const char Truncated[] = "truncated: the file ends inside its header";

// The first count bytes of the file (fewer when it is shorter).
std::vector<uint8_t> ReadHead(ImageFile& file, size_t count) {
  std::vector<uint8_t> head(count);
  // Shrinks to what was read, so callers must check size() before they index.
  head.resize(file.Read(head.data(), count));
  return head;
}

// The next byte, or -1 at the end of the file (ReadByte cannot tell 0xFF from the end).
int NextByte(ImageFile& file) {
  uint8_t byte = 0;
  return file.Read(&byte, 1) == 1 ? byte : -1;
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
  // 33 bytes are the signature (8) and the whole IHDR chunk: length (4), type (4), data (13) and
  // CRC (4).
  const std::vector<uint8_t> head = ReadHead(file, 33);
  // Tested before the length, so a file of 5 bytes is reported as no PNG, and one of 20 with a
  // good signature as truncated.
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
    // C4, C8 and CC lie in the frame header range but are not frame headers, so they are skipped
    // by length like other segments.
    const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (!frameHeader) {
      // The length counts its own two bytes, already read: a length of 16 skips 14, and the
      // checked minimum of 2 skips none.
      if (!file.Seek(length - 2, SeekCurrent)) return "truncated: the file ends before the frame header";
      continue;
    }
    // 8 is the length field plus the six bytes read here: sample depth, height (2), width (2) and
    // component count.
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
    // Only processes 0, 1, 2, 9 and 10 get here, with 8-bit samples and one or three components.
    return DimensionReason(width, height);
  }
}

}  // namespace

std::string InspectImageHeader(ImageFile& file, int32_t imageType) {
  // Callers may already have read from the file; if it cannot be rewound, no reason is given.
  if (!file.Seek(0, SeekStart)) return "";
  switch (imageType) {
    case ImagePng:
      return InspectPng(file);
    case ImageJpeg:
      return InspectJpeg(file);
    default:
      return "";
  }
}

}  // namespace zad
