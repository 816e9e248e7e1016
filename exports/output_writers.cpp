#include "exports/output_writers.h"

#include <charconv>
#include <cstring>
#include <new>

#include "convert/simd/simd_level.h"
#include "convert/simd/sse2_kernels.h"

namespace zad {
namespace {

// Output gathered in one buffer and handed to the stream in large pieces, so that no
// byte costs a formatted-print call or a write of its own. Writers format straight into
// it: Reserve gives room for a few bytes, Commit keeps what was written there. Line ends
// are put as CR LF by the writers themselves, so everything goes out unchanged.
class OutputBuffer {
 public:
  explicit OutputBuffer(ByteOutput& out) : out_(out) {}

  // Room for count bytes (at most Capacity) at the returned place.
  char* Reserve(size_t count) {
    if (Capacity - used_ < count) Flush();
    return buffer_ + used_;
  }
  // Keeps the bytes from the place Reserve gave up to end.
  void Commit(const char* end) { used_ = static_cast<size_t>(end - buffer_); }

  void Put(const char* text, size_t count) {
    char* p = Reserve(count);
    std::memcpy(p, text, count);
    Commit(p + count);
  }
  template <size_t N>
  void Put(const char (&text)[N]) {
    Put(text, N - 1);
  }
  // "0x%x": lowercase, no leading zeros.
  void PutHexValue(uint32_t value) {
    char* p = Reserve(2 + 8);
    p[0] = '0';
    p[1] = 'x';
    Commit(std::to_chars(p + 2, p + 2 + 8, value, 16).ptr);
  }
  // Decimal, right-aligned in at least minWidth characters ("%3d", "%i").
  void PutDecimal(uint32_t value, size_t minWidth) {
    char digits[10];
    const size_t n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    for (size_t pad = n; pad < minWidth; ++pad) Put(" ");
    Put(digits, n);
  }
  // Hands the rest to the stream; true when everything put was written.
  bool Finish() {
    Flush();
    return ok_;
  }
  // Bytes put so far, the position of the next one.
  uint64_t Position() const { return given_ + used_; }
  // Writes count bytes over those put at position (the room kept for them).
  bool Overwrite(uint64_t position, const char* text, size_t count) {
    if (position >= given_) {
      std::memcpy(buffer_ + (position - given_), text, count);
      return ok_;
    }
    Flush();
    ok_ = out_.Rewrite(position, text, count) && ok_;
    return ok_;
  }

  // Larger than any piece a writer reserves; large enough that the stream sees few,
  // large writes.
  static constexpr size_t Capacity = 64 * 1024;

 private:
  void Flush() {
    if (used_ == 0) return;
    ok_ = out_.Write(buffer_, used_) && ok_;
    given_ += used_;
    used_ = 0;
  }

  ByteOutput& out_;
  bool ok_ = true;
  uint64_t given_ = 0;  // bytes handed to the output
  size_t used_ = 0;
  char buffer_[Capacity];
};

// Every byte value as its two lowercase hexadecimal digits, a leading 0 below 0x10.
struct HexPairTable {
  char pairs[256][2];
  constexpr HexPairTable() : pairs() {
    const char digits[] = "0123456789abcdef";
    for (int v = 0; v < 256; ++v) {
      pairs[v][0] = digits[v >> 4];
      pairs[v][1] = digits[v & 0x0F];
    }
  }
};
constexpr HexPairTable HexPairs;

inline char* PutHexPair(char* p, uint32_t value) {
  std::memcpy(p, HexPairs.pairs[value & 0xFF], 2);
  return p + 2;
}

// Every byte value as a value of the C source array, "0x%x" and its separator ", " (5 or
// 6 characters), kept in a fixed room of 8 so that one copy of the room puts any of them.
constexpr size_t SourceValueRoom = 8;
struct SourceValueTable {
  char text[256][SourceValueRoom];
  uint8_t length[256];
  constexpr SourceValueTable() : text(), length() {
    const char digits[] = "0123456789abcdef";
    for (int v = 0; v < 256; ++v) {
      char* t = text[v];
      size_t n = 0;
      t[n++] = '0';
      t[n++] = 'x';
      if (v >= 0x10) t[n++] = digits[v >> 4];
      t[n++] = digits[v & 0x0F];
      t[n++] = ',';
      t[n++] = ' ';
      length[v] = static_cast<uint8_t>(n);
    }
  }
};
constexpr SourceValueTable SourceValues;

// Needs SourceValueRoom bytes of room at p.
inline char* PutSourceValue(char* p, uint8_t value) {
  std::memcpy(p, SourceValues.text[value], SourceValueRoom);
  return p + SourceValues.length[value];
}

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

constexpr uint32_t HexDataBytes = 16;
// Data records in one 64 KiB segment; the record after them starts the next segment.
constexpr uint64_t HexSegmentRecords = 0x10000 / HexDataBytes;
// The text of a record: ":", its bytes as pairs of digits (7 for an address record, 21
// for a data record), CR LF.
constexpr size_t HexAddressRecordChars = 1 + 2 * 7 + 2;
constexpr size_t HexDataRecordChars = 1 + 2 * 21 + 2;

// The checksum of a record whose bytes, from the byte count on, add up to sum: the
// two's complement of the sum in 8 bits.
inline uint32_t Checksum(uint32_t sum) { return (0x100 - (sum & 0xFF)) & 0xFF; }

// An extended linear address record for the upper 16 address bits.
char* PutAddressRecord(char* p, uint32_t upper) {
  std::memcpy(p, ":02000004", 9);
  p = PutHexPair(p + 9, upper >> 8);
  p = PutHexPair(p, upper);
  p = PutHexPair(p, Checksum(0x02 + 0x04 + (upper >> 8) + (upper & 0xFF)));
  p[0] = '\r';
  p[1] = '\n';
  return p + 2;
}

// The 16 bytes as 32 hexadecimal digits at p; answers their sum.
uint32_t PutSixteenHexPairsPlain(char* p, const uint8_t* bytes) {
  uint32_t sum = 0;
  for (uint32_t k = 0; k < HexDataBytes; ++k) {
    sum += bytes[k];
    PutHexPair(p + 2 * k, bytes[k]);
  }
  return sum;
}

// PutSixteenHexPairsPlain or its SSE2 twin, chosen once per image written.
using HexPairsMethod = uint32_t (*)(char* p, const uint8_t* bytes);

HexPairsMethod ChosenHexPairs() {
#if ZADSPLASH_SSE2_KERNELS
  if (ChosenSimdLevel() == SimdLevel::Sse2) return sse2::PutSixteenHexPairs;
#endif
  return PutSixteenHexPairsPlain;
}

// A data record of 16 bytes at offset within the current segment, its checksum summed
// as the bytes are formatted.
char* PutDataRecord(char* p, uint32_t offset, const uint8_t* bytes, HexPairsMethod hexPairs) {
  uint32_t sum = HexDataBytes + (offset >> 8) + (offset & 0xFF);
  std::memcpy(p, ":10", 3);
  p = PutHexPair(p + 3, offset >> 8);
  p = PutHexPair(p, offset);
  p[0] = '0';
  p[1] = '0';
  p += 2;
  sum += hexPairs(p, bytes);
  p = PutHexPair(p + 2 * HexDataBytes, Checksum(sum));
  p[0] = '\r';
  p[1] = '\n';
  return p + 2;
}

// The payload, the bitmap header followed by the frame's data, read 16 bytes at a time;
// the bytes beyond its end read as 0.
class HexPayload {
 public:
  HexPayload(const uint8_t (&header)[BitmapHeaderBytes], const uint8_t* data, uint64_t payloadBytes)
      : header_(header), data_(data), payloadBytes_(payloadBytes) {}

  // The 16 bytes from next on; in place where they all lie in the data, else gathered
  // into spare.
  const uint8_t* Sixteen(uint64_t next, uint8_t (&spare)[HexDataBytes]) const {
    if (next >= BitmapHeaderBytes && next + HexDataBytes <= payloadBytes_) return data_ + (next - BitmapHeaderBytes);
    for (uint32_t k = 0; k < HexDataBytes; ++k) {
      const uint64_t at = next + k;
      spare[k] = at >= payloadBytes_ ? 0 : at < BitmapHeaderBytes ? header_[at] : data_[at - BitmapHeaderBytes];
    }
    return spare;
  }

 private:
  const uint8_t (&header_)[BitmapHeaderBytes];
  const uint8_t* data_;
  uint64_t payloadBytes_;
};

// The records of an Intel HEX image, formatted in order as the payload's bytes become
// known, so that an image of any size needs no table of them and one written while its
// data is still being made has the same bytes as one written at once. The layout is
// kept exactly as files in use have it: the byte count stays 0x10 in the last data
// record too, and the count formula can add one record of zeros at a segment's end.
class HexRecords {
 public:
  explicit HexRecords(OutputBuffer& text) : text_(text), hexPairs_(ChosenHexPairs()) {}

  // The first extended linear address record.
  void Start() { text_.Commit(PutAddressRecord(text_.Reserve(HexAddressRecordChars), upper_)); }
  // Every record up to the last data record whose 16 bytes all lie in the payload's
  // first known bytes (an address record only when a data record follows it). With
  // headerLater the first data record, which holds the header, is written as room
  // (HeaderRecord fills it).
  void Known(const HexPayload& payload, uint64_t known, bool headerLater) {
    Put(payload, known, UINT64_MAX, headerLater);
  }
  // The rest of the records of a payload of payloadBytes (as many as its record count
  // says) and the end-of-file record.
  void End(const HexPayload& payload, uint64_t payloadBytes, bool headerLater) {
    Put(payload, UINT64_MAX, HexRecordCount(payloadBytes), headerLater);
    text_.Put(":00000001ff");
  }
  // The first data record, formatted into the room Known or End kept for it.
  bool HeaderRecord(const HexPayload& payload) {
    char record[HexDataRecordChars];
    uint8_t spare[HexDataBytes];
    PutDataRecord(record, 0, payload.Sixteen(0, spare), hexPairs_);
    return text_.Overwrite(headerRoom_, record, sizeof record);
  }

 private:
  // Records while the next one is known and fewer than total have been written.
  void Put(const HexPayload& payload, uint64_t known, uint64_t total, bool headerLater) {
    uint8_t spare[HexDataBytes];
    while (records_ < total) {
      if (next_ + HexDataBytes > known) break;
      if (offset_ > 0x10000 - HexDataBytes) {
        text_.Commit(PutAddressRecord(text_.Reserve(HexAddressRecordChars), ++upper_));
        offset_ = 0;
        ++records_;
        continue;
      }
      if (next_ == 0 && headerLater) {
        headerRoom_ = text_.Position();
        char* room = text_.Reserve(HexDataRecordChars);
        std::memset(room, '0', HexDataRecordChars);
        text_.Commit(room + HexDataRecordChars);
      } else {
        text_.Commit(PutDataRecord(text_.Reserve(HexDataRecordChars), offset_, payload.Sixteen(next_, spare), hexPairs_));
      }
      offset_ += HexDataBytes;
      next_ += HexDataBytes;
      ++records_;
    }
  }

  OutputBuffer& text_;
  const HexPairsMethod hexPairs_;
  uint32_t upper_ = HexLoadAddress >> 16;
  uint32_t offset_ = 0;     // of the next data record within its segment
  uint64_t next_ = 0;       // the next payload byte
  uint64_t records_ = 1;    // written so far, the first address record included
  uint64_t headerRoom_ = 0;  // where the first data record's room lies
};

}  // namespace

uint64_t HexRecordCount(uint64_t payloadBytes) {
  const uint64_t dataRecords = (payloadBytes + HexDataBytes - 1) / HexDataBytes;
  return dataRecords + dataRecords / 4095 + 1;
}

bool IsSymbolPrefix(const char* prefix) {
  if (prefix == nullptr) return false;
  const size_t length = std::strlen(prefix);
  if (length == 0 || length > MaxSymbolPrefix || (prefix[0] >= '0' && prefix[0] <= '9')) return false;
  for (size_t i = 0; i < length; ++i) {
    const char c = prefix[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

bool WriteSource(ByteOutput& out, const BitmapFrame& frame, uint32_t size, uint8_t bitsPerPix,
                 const char* symbolPrefix) {
  const uint8_t* data = frame.data.get();
  if ((data == nullptr && size != 0) || !IsSymbolPrefix(symbolPrefix)) return false;
  const size_t prefixLength = std::strlen(symbolPrefix);
  OutputBuffer text(out);
  text.Put("ROMDATA PEGUBYTE ");
  text.Put(symbolPrefix, prefixLength);
  text.Put(SymbolArraySuffix);
  text.Put("[");
  text.PutDecimal(size, 3);
  text.Put("] = {\r\n");
  // Whole lines of 16 values. The eighth comma has no blank after it, as in the files
  // already in use: the value's ", " is cut to "," there, and to ",\r\n" at the end.
  const uint32_t full = size - size % 16;
  for (uint32_t line = 0; line < full; line += 16) {
    char* p = text.Reserve(16 * SourceValueRoom + 2);
    for (uint32_t k = 0; k < 16; ++k) {
      p = PutSourceValue(p, data[line + k]);
      if (k == 7) --p;
    }
    p[-1] = '\r';
    p[0] = '\n';
    text.Commit(p + 1);
  }
  for (uint32_t i = full; i < size; ++i) text.Commit(PutSourceValue(text.Reserve(SourceValueRoom), data[i]));
  text.Put("};\r\n");
  text.Put("ZadBitmap ");
  text.Put(symbolPrefix, prefixLength);
  text.Put(SymbolBitmapSuffix);
  text.Put("={");
  text.PutHexValue(frame.flags);
  text.Put(", ");
  text.PutDecimal(bitsPerPix, 0);
  text.Put(", ");
  text.PutDecimal(frame.width, 0);
  text.Put(", ");
  text.PutDecimal(frame.height, 0);
  text.Put(", 0x00000000,(PEGUBYTE *)");
  text.Put(symbolPrefix, prefixLength);
  text.Put(SymbolArraySuffix);
  text.Put("};\r\n");
  return text.Finish();
}

bool WriteBinary(ByteOutput& out, const BitmapFrame& frame, uint32_t size, uint8_t bitsPerPix) {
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

bool WriteHex(ByteOutput& out, const BitmapFrame& frame, uint32_t size, uint8_t bitsPerPix) {
  if (frame.data == nullptr && size != 0) return false;
  if (!HexImageFits(size)) return false;
  const uint64_t payloadBytes = uint64_t{BitmapHeaderBytes} + size;
  uint8_t header[BitmapHeaderBytes];
  BuildBitmapHeader(frame, bitsPerPix, header);
  const HexPayload payload(header, frame.data.get(), payloadBytes);
  OutputBuffer text(out);
  HexRecords records(text);
  records.Start();
  records.End(payload, payloadBytes, false);
  return text.Finish();
}

// ---- Written while the data is made ---------------------------------------------

struct StreamedWriter::Text {
  explicit Text(ByteOutput& out) : buffer(out), records(buffer) {}
  OutputBuffer buffer;
  HexRecords records;
};

StreamedWriter::StreamedWriter(ByteOutput& out, int32_t kind) : out_(out), kind_(kind) {}

StreamedWriter::~StreamedWriter() = default;

bool StreamedWriter::Begin() {
  if (kind_ == OutputBinary) {
    // Room for the header, written over at the end.
    const uint8_t room[BitmapHeaderBytes] = {};
    ok_ = out_.Write(room, sizeof room);
    return ok_;
  }
  if (kind_ != OutputHex) return false;
  text_.reset(new (std::nothrow) Text(out_));
  if (!text_) return false;
  text_->records.Start();
  return true;
}

void StreamedWriter::Data(const uint8_t* data, uint64_t size) {
  if (size <= given_) return;
  if (kind_ == OutputBinary) {
    ok_ = out_.Write(data + given_, static_cast<size_t>(size - given_)) && ok_;
  } else if (text_) {
    const uint8_t header[BitmapHeaderBytes] = {};  // not read: its record is room until the end
    text_->records.Known(HexPayload(header, data, BitmapHeaderBytes + size), BitmapHeaderBytes + size, true);
  }
  given_ = size;
}

bool StreamedWriter::Finish(const BitmapFrame& frame, uint32_t size, uint8_t bitsPerPix) {
  if (size != given_ || (frame.data == nullptr && size != 0)) return false;
  uint8_t header[BitmapHeaderBytes];
  BuildBitmapHeader(frame, bitsPerPix, header);
  if (kind_ == OutputBinary) return ok_ && out_.Rewrite(0, header, sizeof header);
  if (!text_ || !HexImageFits(size)) return false;
  const uint64_t payloadBytes = uint64_t{BitmapHeaderBytes} + size;
  const HexPayload payload(header, frame.data.get(), payloadBytes);
  text_->records.End(payload, payloadBytes, true);
  const bool headerWritten = text_->records.HeaderRecord(payload);
  return text_->buffer.Finish() && headerWritten;
}

bool IsOutputKind(int32_t kind) {
  return kind == OutputSource || kind == OutputBinary || kind == OutputHex;
}

bool WriteOutput(ByteOutput& out, int32_t kind, const BitmapFrame& frame, uint32_t size,
                 uint8_t bitsPerPix, const char* symbolPrefix) {
  switch (kind) {
    case OutputSource:
      return WriteSource(out, frame, size, bitsPerPix, symbolPrefix);
    case OutputBinary:
      return WriteBinary(out, frame, size, bitsPerPix);
    case OutputHex:
      return WriteHex(out, frame, size, bitsPerPix);
    default:
      return false;
  }
}

}  // namespace zad
