// The headers of a Windows or OS/2 bitmap file: their layout, the colour masks of
// bit-field files, how the pixels are stored, and the rules that decide whether the BMP
// decoder reads a file, with the words for each refusal. The decoder judges a file here
// and gives the words as its refusal, so that a refusal and the reason a user reads for
// it cannot disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/image_file.h"

namespace zad {

// The header fields of a bitmap file, with the published format's names.
struct BmpHeader {
  uint16_t bfType = 0;
  uint32_t bfSize = 0;
  uint16_t bfReserved1 = 0;
  uint16_t bfReserved2 = 0;
  uint32_t bfOffBits = 0;
  uint32_t biSize = 0;
  int32_t biWidth = 0;   // a 12-byte header's 16-bit value, zero-extended
  int32_t biHeight = 0;  // negative: rows are stored top row first
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;  // the decoder records 5-5-5 pixels of 16 bits as 15
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  uint32_t biXPelsPerMeter = 0;
  uint32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;  // derived for a 12-byte header
  uint32_t biClrImportant = 0;
};

// File type word: "BM" in file order.
constexpr uint16_t BmpSignature = 0x4D42;
// The file header: type, size, two reserved words, pixel offset.
constexpr uint32_t BmpFileHeaderBytes = 14;

// Information header sizes the decoder understands.
enum BmpHeaderSize : uint32_t {
  BmpCoreHeader = 12,  // OS/2: 16-bit dimensions, 3-byte colour-table entries
  BmpInfoHeader = 40,
  BmpV4Header = 108,  // begins with the four masks
  BmpV5Header = 124,
};

// Compression values the decoder reads; every other value is refused.
enum BmpCompression : uint32_t {
  BmpUncompressed = 0,
  BmpRunLength8 = 1,  // 8-bit indices only
  BmpRunLength4 = 2,  // 4-bit indices only
  BmpBitFields = 3,
  BmpAlphaBitFields = 6,  // bit fields with an alpha mask, which plays no part
};

// The red, green and blue masks of a bit-field file, and the alpha mask that a header of
// 108 bytes or more, or one with alpha bit fields, states. The alpha plays no part (BMP
// pixels are converted as opaque); it is kept only so that a file whose pixels carry
// alpha can be told that it was left out.
struct BmpMasks {
  uint32_t red = 0;
  uint32_t green = 0;
  uint32_t blue = 0;
  uint32_t alpha = 0;
};

// Whether the masks are one of the two 16-bit layouts, 5-5-5 (0x7C00, 0x03E0, 0x001F)
// or 5-6-5 (0xF800, 0x07E0, 0x001F), whose channels have always been shifted up to 8
// bits without filling their low bits (white is 248, 248, 248 or 248, 252, 248), as
// stored bitmaps depend on; every other layout's channels of fewer than 8 bits are
// scaled to the full range (BmpRowReader).
bool IsShiftedMaskLayout(const BmpMasks& masks);

// How the file stores its pixels, and so which row reader the decoder installs.
enum class BmpPixels {
  Indexed,     // 1, 2, 4 or 8 bits of palette index
  RunLength8,  // 8-bit indices, run-length encoded
  RunLength4,  // 4-bit indices, run-length encoded
  Rgb555,      // 16 bits, red in bits 10 to 14
  Rgb565,      // 16 bits, red in bits 11 to 15
  Bgr24,       // blue, green, red bytes
  Bgrx32,      // blue, green, red, reserved bytes
  Masked16,    // 16 bits under the file's own masks
  Masked32,    // 32 bits under the file's own masks
};

// Why the decoder does not read a file; each has one short text (BmpProblemText).
enum class BmpProblem {
  None,
  NoSignature,        // the file does not begin with "BM"
  HeaderCut,          // the file ends inside its headers
  HeaderSize,         // an information header size other than 12, 40, 108, 124
  BitCount,           // a bit count other than 1, 2, 4, 8, 16, 24, 32
  Compression,        // a compression value the decoder does not read
  RunLengthBitCount,  // RLE8 at another depth than 8, RLE4 at another than 4
  RunLengthTopDown,   // run-length encoded rows stored top row first
  MaskNotOneRun,      // a colour mask whose bits are not one contiguous run
  MasksOverlap,       // two colour masks that share bits
  NoPixels,           // a width or height of zero or less
  DimensionsTooLarge, // wider or higher than a frame's 16-bit fields hold
  TooManyPixels,      // more pixels than any image may have (MaxImagePixels)
};

const char* BmpProblemText(BmpProblem problem);

// Everything the headers say about the pixels.
struct BmpHeaders {
  BmpHeader header;  // the bit count as the file states it
  BmpMasks masks;    // for Masked16 and Masked32
  BmpPixels pixels = BmpPixels::Indexed;
  // Whether the file held its headers up to and including the bit count.
  bool dimensionsRead = false;
};

// Reads the headers from the start of the file (where it stands) and judges them: None
// when the decoder reads such a file, as far as the headers tell; the frame's size is
// judged apart (BmpSizeProblem). The file is left somewhere after the headers.
BmpProblem ReadBmpHeaders(ImageFile& file, BmpHeaders& headers);

// The number of rows, whichever way they are stored.
uint32_t BmpRowCount(const BmpHeader& header);
// The depth the decoder stores the pixels at (15 for 5-5-5 pixels, 24 for every pixel
// with colour channels of its own but those).
int32_t BmpSourceDepth(BmpPixels pixels, uint16_t bitCount);
// TooManyPixels when the image of accepted headers has more pixels than any image may
// (within that bound every frame fits its data size), else None.
BmpProblem BmpSizeProblem(const BmpHeaders& headers);

// The problem in a user's words, with what the headers state ("unsupported variant: 7
// bits per pixel", "not a BMP file (no 'BM' signature)"); empty for None.
std::string BmpProblemReason(BmpProblem problem, const BmpHeaders& headers);

}  // namespace zad
