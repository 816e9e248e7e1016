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

// Size of the bitmap header that begins the binary record and the HEX payload.
constexpr uint32_t BitmapHeaderBytes = 10;

// Linear address at which the HEX image places the payload.
constexpr uint32_t HexLoadAddress = 0x40010000;

// Number of records of the HEX image for a payload of payloadBytes, the end-of-file
// record not counted: R data records (16 bytes each) plus the address records,
// total = R + floor(R / 4095) + 1.
uint64_t HexRecordCount(uint64_t payloadBytes);

// The declaration of "CustomSplash_BitmapData" and the ZadBitmap "CustomSplash_Bitmap",
// written as text (the stream turns every line end into CR LF).
bool WriteSource(OutputStream& out, const BitmapFrame& frame, uint32_t size, uint8_t bitsPerPix);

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

// The writer of kind; false for a kind other than the three.
bool WriteOutput(OutputStream& out, int32_t kind, const BitmapFrame& frame, uint32_t size,
                 uint8_t bitsPerPix);

}  // namespace zad
