/*
 * Parses generated output text back into values and renders binary records in a comparable text
 * form. ParseHex and ParseSource stop at the first deviation, put a message in their error string
 * and return what they had gathered so far. PrintBitmapFunction and PrintedRecord form a pair: one
 * prints a compiled bitmap, the other builds the same line from record bytes, so their formats
 * must change together.
 */
#include "support/output_formats.h"

#include <cstdio>
#include <cstring>

namespace zadtest {

ParsedHex ParseHex(const std::string& text) {
  ParsedHex parsed;
  const std::string end = ":00000001ff";
  if (text.size() < end.size() || text.compare(text.size() - end.size(), end.size(), end) != 0) {
    parsed.error = "no end-of-file record at the very end";
    return parsed;
  }
  size_t at = 0;
  uint32_t upper = 0;
  // upper starts at 0, so the first data record passes only after an address record has set it to
  // 0x4001.
  uint32_t expectedAddress = 0x40010000;
  while (at < text.size() - end.size()) {
    const size_t lineEnd = text.find("\r\n", at);
    if (text[at] != ':' || lineEnd == std::string::npos) {
      parsed.error = "bad record at " + std::to_string(at);
      return parsed;
    }
    const std::string record = text.substr(at + 1, lineEnd - at - 1);
    at = lineEnd + 2;
    parsed.records.push_back(record);
    if (record.size() % 2 != 0 || record.find_first_not_of("0123456789abcdef") != std::string::npos) {
      parsed.error = "not pairs of lowercase hex digits: " + record;
      return parsed;
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < record.size(); i += 2) {
      bytes.push_back(static_cast<uint8_t>(std::stoul(record.substr(i, 2), nullptr, 16)));
    }
    uint32_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    // The checksum byte makes all bytes add up to 0 modulo 256: in 020000044001b9 the first six
    // add to 0x47, and 0xb9 completes 0x100. The size is five fixed bytes plus the stated count,
    // here 5 + 2 = 7.
    if (bytes.size() < 5 || (sum & 0xFF) != 0 || bytes.size() != 5u + bytes[0]) {
      parsed.error = "bad checksum or length: " + record;
      return parsed;
    }
    if (bytes[3] == 0x04 && bytes[0] == 2) {
      upper = static_cast<uint32_t>(bytes[4]) << 8 | bytes[5];
      parsed.upperAddresses.push_back(static_cast<uint16_t>(upper));
      continue;
    }
    const uint32_t address = upper << 16 | static_cast<uint32_t>(bytes[1]) << 8 | bytes[2];
    // The full address is compared, so after 0x4001fff0 the next data record needs a new address
    // record giving 0x4002.
    if (bytes[3] != 0x00 || bytes[0] != 0x10 || address != expectedAddress) {
      parsed.error = "unexpected data record: " + record;
      return parsed;
    }
    expectedAddress += 16;
    // Drops the count, address and type in front and the checksum behind.
    parsed.image.insert(parsed.image.end(), bytes.begin() + 4, bytes.end() - 1);
  }
  return parsed;
}

std::vector<ParsedSource> ParseSource(const std::string& text, std::string& error) {
  std::vector<ParsedSource> all;
  error.clear();
  const std::string head = "ROMDATA PEGUBYTE CustomSplash_BitmapData[";
  const std::string structHead = "ZadBitmap CustomSplash_Bitmap={";
  size_t at = text.find(head);
  while (at != std::string::npos) {
    ParsedSource source;
    const char* p = text.c_str() + at + head.size();
    int used = 0;
    // sscanf already returns 1 once the number is read; %n is stored only if the text after it
    // matched too, so used still being 0 reveals a wrong rest of line.
    if (std::sscanf(p, "%u] = {\r\n%n", &source.declaredSize, &used) != 1 || used == 0) {
      error = "bad declaration line";
      return all;
    }
    p += used;
    unsigned value = 0;
    // In a cut-off array p reaches the terminating null, where sscanf fails, so the loop ends with
    // an error.
    while (std::strncmp(p, "};", 2) != 0) {
      if (std::sscanf(p, "0x%x,%n", &value, &used) != 1 || used == 0) {
        error = "bad data value at " + std::string(p, std::strlen(p) < 20 ? std::strlen(p) : 20);
        return all;
      }
      source.data.push_back(static_cast<uint8_t>(value));
      p += used;
      while (*p == ' ' || *p == '\r' || *p == '\n') ++p;
    }
    // Searching from the end of the data pairs the array with the next structure that follows it.
    const size_t structAt = text.find(structHead, static_cast<size_t>(p - text.c_str()));
    if (structAt == std::string::npos ||
        std::sscanf(text.c_str() + structAt + structHead.size(), "0x%x, %u, %u, %u, 0x00000000,", &source.flags,
                    &source.bitsPerPixel, &source.width, &source.height) != 4) {
      error = "bad structure line";
      return all;
    }
    all.push_back(source);
    at = text.find(head, structAt);
  }
  return all;
}

std::string BytesAsText(const std::vector<uint8_t>& bytes) {
  std::string text;
  char pair[4];
  for (uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02x ", b);
    text += pair;
  }
  return text;
}

const char PrintBitmapFunction[] =
    "static void Print(const ZadBitmap* b, unsigned size) {\n"
    "  unsigned i;\n"
    "  printf(\"%02x %02x %04x %04x\", b->flags, b->bitsPerPixel, (unsigned)b->width, (unsigned)b->height);\n"
    "  for (i = 0; i < size; ++i) printf(\" %02x\", b->data[i]);\n"
    "  printf(\"\\n\");\n"
    "}\n";

// The record must hold at least six bytes. Width and height are stored low byte first: 40 01
// prints as 0140. Bytes 6 to 9 are skipped, and data starts at 10.
std::string PrintedRecord(const std::vector<uint8_t>& record) {
  char text[32];
  std::snprintf(text, sizeof text, "%02x %02x %04x %04x", record[0], record[1], record[2] | record[3] << 8,
                record[4] | record[5] << 8);
  std::string line = text;
  for (size_t i = 10; i < record.size(); ++i) {
    std::snprintf(text, sizeof text, " %02x", record[i]);
    line += text;
  }
  return line + "\n";
}

}  // namespace zadtest
