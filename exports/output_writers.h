// The three output forms of a converted bitmap: C source for the device's graphics
// library, a raw binary record, and an Intel HEX image of that record for the device's
// flash. Each writer gets the encoded frame, its data size and the bits per pixel that
// the output declares, writes into a ByteOutput (the open OutputStream of a run), and
// answers whether all of its output was written (the caller still checks the close).
// The binary record and the Intel HEX image can also be written while the frame's data
// is still being made (StreamedWriter), with the same bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "convert/bitmap_frame.h"
#include "exports/byte_output.h"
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
bool WriteSource(ByteOutput& out, const BitmapFrame& frame, uint32_t size, uint8_t bitsPerPix,
                 const char* symbolPrefix = DefaultSymbolPrefix);

// The bitmap header followed by the size data bytes, nothing else.
bool WriteBinary(ByteOutput& out, const BitmapFrame& frame, uint32_t size, uint8_t bitsPerPix);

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
bool WriteHex(ByteOutput& out, const BitmapFrame& frame, uint32_t size, uint8_t bitsPerPix);

// The binary record or the Intel HEX image of a frame written while its encoded data
// is still being made, into an output that took no byte before: Begin, then Data as the
// data grows, then Finish once the frame is final. The bytes are those that WriteBinary
// and WriteHex write for the final frame; the bitmap header, which only the final frame
// gives, is written into the room kept for it at the start (ByteOutput::Rewrite), and
// the last HEX records, whose count depends on the size, at the end.
class StreamedWriter {
 public:
  // kind: OutputBinary or OutputHex.
  StreamedWriter(ByteOutput& out, int32_t kind);
  StreamedWriter(const StreamedWriter&) = delete;
  StreamedWriter& operator=(const StreamedWriter&) = delete;
  ~StreamedWriter();

  // Writes the start; false for another kind or without the memory for the text.
  bool Begin();
  // The data so far: size bytes at data, of which those given before are unchanged.
  void Data(const uint8_t* data, uint64_t size);
  // Completes the output for frame, whose size bytes of data were all given; false when
  // they were not, the HEX image does not fit the address space, or a write failed.
  bool Finish(const BitmapFrame& frame, uint32_t size, uint8_t bitsPerPix);

 private:
  struct Text;  // the Intel HEX text and its records
  ByteOutput& out_;
  int32_t kind_;
  std::unique_ptr<Text> text_;
  uint64_t given_ = 0;
  bool ok_ = true;
};

// Whether kind is one of OutputSource, OutputBinary, OutputHex.
bool IsOutputKind(int32_t kind);

// The writer of kind; false for a kind other than the three. symbolPrefix names the C
// source's declarations and is not used by the other forms.
bool WriteOutput(ByteOutput& out, int32_t kind, const BitmapFrame& frame, uint32_t size,
                 uint8_t bitsPerPix, const char* symbolPrefix = DefaultSymbolPrefix);

}  // namespace zad
