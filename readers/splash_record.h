// SplashRecord: the bitmap that an output file holds, as the device reads it: the
// fields of the 10-byte header (or of the ZadBitmap initialiser) and the frame data,
// plus the decoding of that data back into one palette index per pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zad::readers {

// Bytes of the header that begins a binary record and an Intel HEX payload.
constexpr size_t RecordHeaderBytes = 10;

struct SplashRecord {
  uint8_t flags = 0;
  uint8_t bitsPerPixel = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t transparentValue = 0;
  std::vector<uint8_t> data;  // encoded (flag 0x01) or raw rows, as stored
};

// Splits header and data of a binary record (or an Intel HEX payload).
bool ParseRecord(const std::vector<uint8_t>& bytes, SplashRecord& record, std::string& error);

// Decodes the record's data into width × height palette indices, row by row from the
// top. Packets must not cross a row and the data must end with the last row; when
// zeroPaddingAllowed, zero bytes may follow it (an Intel HEX image fills its last
// record with zeros). Indices beyond the palette other than the transparent 255 are
// refused as damage.
// On success the record's data keeps only the bytes that the rows took.
bool DecodeIndices(SplashRecord& record, bool zeroPaddingAllowed, std::vector<uint8_t>& indices,
                   std::string& error);

}  // namespace zad::readers
