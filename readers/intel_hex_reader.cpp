/*
 * Rebuilds one contiguous payload from Intel HEX text in two stages. ReadIntelHex walks the lines,
 * has DecodeRecord check each record, tracks the base address that address records set, and
 * collects data bytes in file order with one DataRun per non-empty data record. JoinRuns then
 * orders the runs by address and copies them into the payload, refusing gaps and overlaps. A
 * failure returns false with a reason in error, and the image may then be partly filled.
 */
#include "readers/intel_hex_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace zad::readers {
namespace {

enum RecordType : uint8_t {
  RecordData = 0x00,
  RecordEndOfFile = 0x01,
  RecordSegmentAddress = 0x02,
  RecordStartSegment = 0x03,
  RecordLinearAddress = 0x04,
  RecordStartLinear = 0x05,
};

// Count, two address bytes, type and checksum surround a record's data.
constexpr size_t RecordFrameBytes = 5;

// Refers to its bytes by offset, not by pointer, because the collected vector reallocates as it
// grows. Sorting moves these small entries and leaves the bytes where they are.
struct DataRun {
  uint64_t address;
  size_t offset;  // into the collected bytes
  size_t length;
};

// Writes exactly the given number of digits, highest first, with leading zeros: Hex(0x1F, 4) gives
// 0x001f. Higher digits are dropped.
std::string Hex(uint64_t value, int digits) {
  static const char Digits[] = "0123456789abcdef";
  std::string text;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += Digits[(value >> shift) & 0xF];
  return "0x" + text;
}

// The value of every character as a hexadecimal digit, -1 for a character that is
// none: looked up, since a file holds millions of digits in no predictable order.
struct HexDigits {
  int8_t value[256];
  // The member initialiser value() is needed because a constexpr constructor before C++20 must
  // initialise every member.
  constexpr HexDigits() : value() {
    for (int c = 0; c < 256; ++c) {
      value[c] = static_cast<int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                     : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                     : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                            : -1);
    }
  }
};
constexpr HexDigits Digits;

// The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative index.
int HexDigit(char c) { return Digits.value[static_cast<unsigned char>(c)]; }

bool IsBlank(const std::string& text, size_t begin, size_t end) {
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(begin), text.begin() + static_cast<std::ptrdiff_t>(end),
                     [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// Decodes the hexadecimal digits after the colon and verifies count and checksum.
bool DecodeRecord(const std::string& line, std::vector<uint8_t>& bytes, std::string& error) {
  if (line.empty() || line[0] != ':') {
    error = "not an Intel HEX record (a record begins with ':')";
    return false;
  }
  const size_t digits = line.size() - 1;
  // An even count also guarantees that line[i + 1] exists in the loop below.
  if (digits % 2 != 0) {
    error = "odd number of hexadecimal digits";
    return false;
  }
  bytes.clear();
  for (size_t i = 1; i < line.size(); i += 2) {
    const int high = HexDigit(line[i]);
    const int low = HexDigit(line[i + 1]);
    if (high < 0 || low < 0) {
      error = "'" + line.substr(i, 2) + "' is not a hexadecimal byte";
      return false;
    }
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  // The minimum length is tested first, so a lone ':' with no bytes never reaches bytes[0]. A
  // count of 0x10 needs 16 + 5 = 21 bytes.
  if (bytes.size() < RecordFrameBytes || bytes.size() != bytes[0] + RecordFrameBytes) {
    error = "the record's length does not match its byte count";
    return false;
  }
  // The checksum is what brings the sum of all bytes to 0 modulo 256. For :00000001FF the bytes
  // before it add up to 1, and 0x100 - 1 is 0xFF; a sum of 0 gives 0x100, which the cast turns
  // into 0.
  uint8_t sum = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  const uint8_t expected = static_cast<uint8_t>(0x100 - sum);
  if (bytes.back() != expected) {
    error = "checksum " + Hex(bytes.back(), 2) + " is wrong, the record's bytes give " + Hex(expected, 2);
    return false;
  }
  return true;
}

// Puts the data runs in address order and joins them into one payload.
bool JoinRuns(std::vector<DataRun>& runs, const std::vector<uint8_t>& collected, HexImage& image,
              std::string& error) {
  const auto byAddress = [](const DataRun& a, const DataRun& b) { return a.address < b.address; };
  // Files written in address order (every file the library writes) need no sorting.
  if (!std::is_sorted(runs.begin(), runs.end(), byAddress)) std::stable_sort(runs.begin(), runs.end(), byAddress);
  image.payload.clear();
  image.payload.reserve(collected.size());
  // Needs at least one run, which ReadIntelHex makes sure of before the call.
  const uint64_t start = runs.front().address;
  for (const DataRun& run : runs) {
    // Each run must begin where the payload so far ends. After 16 bytes from 0x100 that is 0x110:
    // a run at 0x118 leaves a gap of 8 bytes, one at 0x108 overlaps. Two runs with the same
    // address fail here too.
    const uint64_t next = start + image.payload.size();
    if (run.address != next) {
      error = run.address > next ? "a gap of " + std::to_string(run.address - next) +
                                       (run.address - next == 1 ? " byte" : " bytes") + " in the data at " + Hex(next, 8)
                                 : "two records write the address " + Hex(run.address, 8);
      return false;
    }
    image.payload.insert(image.payload.end(), collected.begin() + static_cast<std::ptrdiff_t>(run.offset),
                         collected.begin() + static_cast<std::ptrdiff_t>(run.offset + run.length));
  }
  // The sum is 64 bits wide, so it cannot wrap: 16 bytes at 0xFFFFFFF8 end at 0x100000007 and are
  // refused. Runs are never empty, so the - 1 has a byte to refer to.
  if (start + image.payload.size() - 1 > UINT32_MAX) {
    error = "the data runs past the 32-bit address space";
    return false;
  }
  image.startAddress = static_cast<uint32_t>(start);
  return true;
}

}  // namespace

bool ReadIntelHex(const std::string& text, HexImage& image, std::string& error) {
  image = HexImage{};
  std::vector<DataRun> runs;
  std::vector<uint8_t> collected;
  std::vector<uint8_t> bytes;
  uint64_t base = 0;
  bool ended = false;
  size_t lineNumber = 0;
  size_t pos = 0;
  std::string line;  // reused: a record's line is longer than a short string holds
  while (!ended && pos < text.size()) {
    // Without a final newline find returns npos, and min turns that into the end of the text. pos
    // then ends up one past the size, which the check after the loop allows for.
    const size_t end = std::min(text.find('\n', pos), text.size());
    ++lineNumber;
    line.assign(text, pos, end - pos);
    pos = end + 1;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    // Blank lines count towards the line number but not as records. The trimming before this also
    // removes the carriage return of a CR LF line end, which would otherwise count as a digit.
    if (IsBlank(line, 0, line.size())) continue;
    std::string reason;
    if (!DecodeRecord(line, bytes, reason)) {
      error = "line " + std::to_string(lineNumber) + ": " + reason;
      return false;
    }
    ++image.records;
    const uint8_t count = bytes[0];
    const uint16_t offset = static_cast<uint16_t>(bytes[1] << 8 | bytes[2]);
    const uint8_t type = bytes[3];
    // Read only for a count of 2: with no data, bytes[4] is the checksum and bytes[5] lies past
    // the end.
    const uint32_t value = count == 2 ? static_cast<uint32_t>(bytes[4] << 8 | bytes[5]) : 0;
    switch (type) {
      case RecordData:
        ++image.dataRecords;
        // An empty data record is counted but leaves no run, which keeps every run at least one
        // byte long.
        if (count > 0) {
          runs.push_back({base + offset, collected.size(), count});
          collected.insert(collected.end(), bytes.begin() + 4, bytes.end() - 1);
        }
        break;
      case RecordEndOfFile:
        ended = true;
        break;
      case RecordSegmentAddress:
      case RecordLinearAddress:
        if (count != 2) {
          error = "line " + std::to_string(lineNumber) + ": an address record holds 2 bytes, not " +
                  std::to_string(count);
          return false;
        }
        // Replaces the base for all later data records. A value of 0x1000 gives 0x10000000 from a
        // linear record and 0x10000 from a segment record.
        base = type == RecordLinearAddress ? uint64_t{value} << 16 : uint64_t{value} << 4;
        break;
      case RecordStartSegment:
      // Their length and checksum were verified and they are counted, but their content is not
      // used.
      case RecordStartLinear:
        break;
      default:
        error = "line " + std::to_string(lineNumber) + ": unknown record type " + Hex(type, 2);
        return false;
    }
  }
  if (!ended) {
    error = "truncated: no end-of-file record";
    return false;
  }
  if (!IsBlank(text, std::min(pos, text.size()), text.size())) {
    error = "line " + std::to_string(lineNumber + 1) + ": text after the end-of-file record";
    return false;
  }
  // Reached by a file whose records are all sound but place no byte, such as a lone end-of-file
  // record.
  if (runs.empty()) {
    error = "holds no data";
    return false;
  }
  return JoinRuns(runs, collected, image, error);
}

}  // namespace zad::readers
