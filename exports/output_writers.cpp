#include "exports/output_writers.h"

#include <charconv>
#include <cstring>

namespace zad {
namespace {

const char HexDigits[] = "0123456789abcdef";

// Output text gathered in a fixed buffer and handed to the stream in large pieces, so
// that no byte costs a formatted-print call or a write of its own.
class TextSink {
 public:
  TextSink(OutputStream& out, bool asText) : out_(out), asText_(asText) {}

  void Put(const char* text, size_t count) {
    Room(count);
    std::memcpy(buffer_ + used_, text, count);
    used_ += count;
  }
  template <size_t N>
  void Put(const char (&text)[N]) {
    Put(text, N - 1);
  }
  void PutChar(char c) {
    Room(1);
    buffer_[used_++] = c;
  }
  // Two lowercase digits, with a leading 0 below 0x10.
  void PutHexPair(uint8_t value) {
    Room(2);
    buffer_[used_++] = HexDigits[value >> 4];
    buffer_[used_++] = HexDigits[value & 0x0F];
  }
  // "0x%x": lowercase, no leading zeros.
  void PutHexValue(uint32_t value) {
    char digits[2 + 8];
    size_t n = 0;
    digits[n++] = '0';
    digits[n++] = 'x';
    n = static_cast<size_t>(std::to_chars(digits + n, digits + sizeof digits, value, 16).ptr - digits);
    Put(digits, n);
  }
  // Decimal, right-aligned in at least minWidth characters ("%3d", "%i").
  void PutDecimal(uint32_t value, size_t minWidth) {
    char digits[10];
    const size_t n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    for (size_t pad = n; pad < minWidth; ++pad) PutChar(' ');
    Put(digits, n);
  }
  // Hands the rest to the stream; true when everything put was written.
  bool Finish() {
    Flush();
    return ok_;
  }

 private:
  void Room(size_t count) {
    if (used_ + count > sizeof buffer_) Flush();
  }
  void Flush() {
    if (used_ == 0) return;
    const bool written = asText_ ? out_.WriteText(buffer_, used_) : out_.Write(buffer_, used_);
    ok_ = ok_ && written;
    used_ = 0;
  }

  OutputStream& out_;
  bool asText_;
  bool ok_ = true;
  size_t used_ = 0;
  char buffer_[16384];
};

// The 10-byte header that begins the binary record and the HEX payload. The transparent
// value field is always 0, whatever the frame holds: files in use have it so, and the
// flags already say whether index 255 is transparent.
void BuildBitmapHeader(const BitmapFrame& frame, uint8_t bitsPerPix, uint8_t (&header)[BitmapHeaderBytes]) {
  header[0] = frame.flags;
  header[1] = bitsPerPix;
  header[2] = static_cast<uint8_t>(frame.width & 0xFF);
  header[3] = static_cast<uint8_t>(frame.width >> 8);
  header[4] = static_cast<uint8_t>(frame.height & 0xFF);
  header[5] = static_cast<uint8_t>(frame.height >> 8);
  header[6] = header[7] = header[8] = header[9] = 0;
}

// One Intel HEX record as the image is built: byte count, address high and low, type,
// then 16 data bytes and the checksum (an address record uses 2 data bytes and puts
// its checksum in the third).
struct HexRecord {
  uint8_t bytes[21];
};

constexpr uint32_t HexDataBytes = 16;
// Data records in one 64 KiB segment; the record after them starts the next segment.
constexpr uint64_t HexSegmentRecords = 0x10000 / HexDataBytes;

uint8_t Checksum(const uint8_t* bytes, size_t count) {
  uint32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += bytes[i];
  return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

void SetAddressRecord(HexRecord& record, uint16_t upper) {
  uint8_t* b = record.bytes;
  b[0] = 0x02;
  b[1] = 0x00;
  b[2] = 0x00;
  b[3] = 0x04;
  b[4] = static_cast<uint8_t>(upper >> 8);
  b[5] = static_cast<uint8_t>(upper & 0xFF);
  b[6] = Checksum(b, 6);
}

bool IsAddressRecord(const HexRecord& record) { return record.bytes[3] == 0x04; }

// The records of the image one after another, checksums included, so that an image of
// any size is written without holding it. The layout is kept exactly as files in use
// have it: the byte count stays 0x10 in the last data record too, and the count formula
// can add one record of zeros at a segment's end.
class HexRecordSource {
 public:
  HexRecordSource(const uint8_t (&header)[BitmapHeaderBytes], const uint8_t* data, uint64_t payloadBytes)
      : header_(header), data_(data), payloadBytes_(payloadBytes) {}

  // Fills record with the next record of the image (the first is the address record
  // of the load address).
  void Next(HexRecord& record) {
    if (first_) {
      first_ = false;
      SetAddressRecord(record, upper_);
      return;
    }
    if (offset_ > 0x10000 - HexDataBytes) {
      SetAddressRecord(record, ++upper_);
      offset_ = 0;
      return;
    }
    uint8_t* b = record.bytes;
    b[0] = HexDataBytes;
    b[1] = static_cast<uint8_t>(offset_ >> 8);
    b[2] = static_cast<uint8_t>(offset_ & 0xFF);
    b[3] = 0x00;
    offset_ += HexDataBytes;
    for (uint32_t k = 0; k < HexDataBytes; ++k, ++next_) {
      b[4 + k] = next_ >= payloadBytes_           ? 0
                 : next_ < BitmapHeaderBytes ? header_[next_]
                                             : data_[next_ - BitmapHeaderBytes];
    }
    b[20] = Checksum(b, 20);
  }

 private:
  const uint8_t (&header_)[BitmapHeaderBytes];
  const uint8_t* data_;
  uint64_t payloadBytes_;
  uint64_t next_ = 0;  // the next payload byte
  uint32_t offset_ = 0;
  uint16_t upper_ = HexLoadAddress >> 16;
  bool first_ = true;
};

}  // namespace

uint64_t HexRecordCount(uint64_t payloadBytes) {
  const uint64_t dataRecords = (payloadBytes + HexDataBytes - 1) / HexDataBytes;
  return dataRecords + dataRecords / 4095 + 1;
}

bool WriteSource(OutputStream& out, const BitmapFrame& frame, uint32_t size, uint8_t bitsPerPix) {
  const uint8_t* data = frame.data.get();
  if (data == nullptr && size != 0) return false;
  TextSink text(out, true);
  text.Put("ROMDATA PEGUBYTE CustomSplash_BitmapData[");
  text.PutDecimal(size, 3);
  text.Put("] = {\n");
  // Whole lines of 16 values. The eighth comma has no blank after it, as in the files
  // already in use.
  const uint32_t full = size - size % 16;
  for (uint32_t line = 0; line < full; line += 16) {
    for (uint32_t k = 0; k < 16; ++k) {
      text.PutHexValue(data[line + k]);
      if (k == 15) {
        text.Put(",\n");
      } else if (k == 7) {
        text.PutChar(',');
      } else {
        text.Put(", ");
      }
    }
  }
  for (uint32_t i = full; i < size; ++i) {
    text.PutHexValue(data[i]);
    text.Put(", ");
  }
  text.Put("};\n");
  text.Put("ZadBitmap CustomSplash_Bitmap={");
  text.PutHexValue(frame.flags);
  text.Put(", ");
  text.PutDecimal(bitsPerPix, 0);
  text.Put(", ");
  text.PutDecimal(frame.width, 0);
  text.Put(", ");
  text.PutDecimal(frame.height, 0);
  text.Put(", 0x00000000,(PEGUBYTE *)CustomSplash_BitmapData};\n");
  return text.Finish();
}

bool WriteBinary(OutputStream& out, const BitmapFrame& frame, uint32_t size, uint8_t bitsPerPix) {
  if (frame.data == nullptr && size != 0) return false;
  uint8_t header[BitmapHeaderBytes];
  BuildBitmapHeader(frame, bitsPerPix, header);
  const bool headerWritten = out.Write(header, sizeof header);
  return out.Write(frame.data.get(), size) && headerWritten;
}

uint64_t HexDataRecordCount(uint64_t payloadBytes) {
  const uint64_t total = HexRecordCount(payloadBytes);
  return total - 1 - (total - 1) / (HexSegmentRecords + 1);
}

bool HexImageFits(uint32_t size) {
  const uint64_t payloadBytes = uint64_t{BitmapHeaderBytes} + size;
  // Every address record after the first starts a new segment; the last upper address
  // must still fit the 16 bits of its record (payloads up to about 3 GiB).
  const uint64_t extraSegments = HexRecordCount(payloadBytes) - 1 - HexDataRecordCount(payloadBytes);
  return (HexLoadAddress >> 16) + extraSegments <= 0xFFFF;
}

bool WriteHex(OutputStream& out, const BitmapFrame& frame, uint32_t size, uint8_t bitsPerPix) {
  if (frame.data == nullptr && size != 0) return false;
  if (!HexImageFits(size)) return false;
  const uint64_t payloadBytes = uint64_t{BitmapHeaderBytes} + size;
  const uint64_t total = HexRecordCount(payloadBytes);
  uint8_t header[BitmapHeaderBytes];
  BuildBitmapHeader(frame, bitsPerPix, header);

  // The records go out as binary: the CR LF after each is part of the format.
  HexRecordSource records(header, frame.data.get(), payloadBytes);
  TextSink text(out, false);
  HexRecord record;
  for (uint64_t i = 0; i < total; ++i) {
    records.Next(record);
    const size_t count = IsAddressRecord(record) ? 7 : 21;
    text.PutChar(':');
    for (size_t k = 0; k < count; ++k) text.PutHexPair(record.bytes[k]);
    text.Put("\r\n");
  }
  text.Put(":00000001ff");
  return text.Finish();
}

bool IsOutputKind(int32_t kind) {
  return kind == OutputSource || kind == OutputBinary || kind == OutputHex;
}

bool WriteOutput(OutputStream& out, int32_t kind, const BitmapFrame& frame, uint32_t size,
                 uint8_t bitsPerPix) {
  switch (kind) {
    case OutputSource:
      return WriteSource(out, frame, size, bitsPerPix);
    case OutputBinary:
      return WriteBinary(out, frame, size, bitsPerPix);
    case OutputHex:
      return WriteHex(out, frame, size, bitsPerPix);
    default:
      return false;
  }
}

}  // namespace zad
