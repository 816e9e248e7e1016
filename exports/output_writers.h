// The three output forms of a converted bitmap: C source for the device's graphics
// library, a raw binary record, and an Intel HEX image of that record for the device's
// flash. Each writer gets the encoded frame, its data size and the bits per pixel that
// the output declares, writes into an open OutputStream, and answers whether all of
// its output was written (the caller still checks the close).
#pragma once

#include <cstdint>

#include "convert/bitmap_frame.h"
#include "exports/output_stream.h"
#include "zadsplash.h"  // the output kinds OutputSource, OutputBinary, OutputHex

namespace zad {

// The bits per pixel that every output declares.
constexpr uint8_t BitsPerPix = 8;

// Linear address at which the HEX image places the payload.
constexpr uint32_t HexLoadAddress = 0x40010000;

// Number of records of the HEX image for a payload of payloadBytes, the end-of-file
// record not counted: R data records (16 bytes each) plus the address records,
// total = R + floor(R / 4095) + 1.
uint64_t HexRecordCount(uint64_t payloadBytes);

// The names of the C source are a prefix and the suffixes "_BitmapData" (the array) and
// "_Bitmap" (the ZadBitmap over it); the exports always write the prefix "CustomSplash".
constexpr char DefaultSymbolPrefix[] = "CustomSplash";
constexpr char SymbolArraySuffix[] = "_BitmapData";
constexpr char SymbolBitmapSuffix[] = "_Bitmap";
// Longest prefix: the array's name then stays within the 63 initial characters that
// every C compiler tells apart.
constexpr size_t MaxSymbolPrefix = 63 - (sizeof SymbolArraySuffix - 1);

// Whether prefix gives C identifiers: letters, digits and '_', not starting with a
// digit, 1 to MaxSymbolPrefix characters.
bool IsSymbolPrefix(const char* prefix);

// The declaration of the array PREFIX_BitmapData and the ZadBitmap PREFIX_Bitmap over it,
// written with CR LF line ends; prefix must pass IsSymbolPrefix.
bool WriteSource(OutputStream& out, const BitmapFrame& frame, uint32_t size, uint8_t bitsPerPix,
                 const char* symbolPrefix = DefaultSymbolPrefix);

// The bitmap header followed by the size data bytes, nothing else.
bool WriteBinary(OutputStream& out, const BitmapFrame& frame, uint32_t size, uint8_t bitsPerPix);

// Number of data records (16 addresses each, from HexLoadAddress up without gaps) among
// the HexRecordCount records: after the first address record, one more follows every
// 4096 data records.
uint64_t HexDataRecordCount(uint64_t payloadBytes);

// Whether the HEX image of size encoded bytes stays inside the 32-bit address space
// (payloads up to about 3 GiB); checked before the output file is opened.
bool HexImageFits(uint32_t size);

// The binary record as Intel HEX records from HexLoadAddress up, with extended linear
// address records, each built as it is written; false without writing anything when
// the image does not fit the address space (HexImageFits).
bool WriteHex(OutputStream& out, const BitmapFrame& frame, uint32_t size, uint8_t bitsPerPix);

// Whether kind is one of OutputSource, OutputBinary, OutputHex.
bool IsOutputKind(int32_t kind);

// The writer of kind; false for a kind other than the three. symbolPrefix names the C
// source's declarations and is not used by the other forms.
bool WriteOutput(OutputStream& out, int32_t kind, const BitmapFrame& frame, uint32_t size,
                 uint8_t bitsPerPix, const char* symbolPrefix = DefaultSymbolPrefix);

}  // namespace zad
