// Reads an Intel HEX file back into the bytes it places in memory, verifying every
// record's checksum on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zad::readers {

struct HexImage {
  uint32_t startAddress = 0;  // address of payload[0]
  std::vector<uint8_t> payload;
  size_t records = 0;      // every record, end-of-file record included
  size_t dataRecords = 0;  // type 00 records
};

// Understands data (00), end-of-file (01), extended segment (02) and extended linear
// address (04) records and passes over start addresses (03, 05). The data must fill
// one gapless, non-overlapping address range; the file must end with its end-of-file
// record, followed by nothing but white space.
bool ReadIntelHex(const std::string& text, HexImage& image, std::string& error);

}  // namespace zad::readers
