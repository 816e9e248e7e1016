// The three output forms taken apart again, so that tests can compare what a run wrote
// with what it should have written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zadtest {

// An Intel HEX file: every record checked (":" start, CR LF end, lowercase digits,
// length, checksum, data records of 16 bytes at consecutive addresses from 0x40010000),
// the data gathered in address order. error is empty when the file is well formed.
struct ParsedHex {
  std::vector<std::string> records;  // without ':' and line end; end-of-file record not included
  std::vector<uint8_t> image;        // bytes from 0x40010000 on, in address order
  std::vector<uint16_t> upperAddresses;
  std::string error;
};
ParsedHex ParseHex(const std::string& text);

// One declaration written by the C source form: the array and the structure's fields.
struct ParsedSource {
  uint32_t declaredSize = 0;
  std::vector<uint8_t> data;
  uint32_t flags = 0;
  uint32_t bitsPerPixel = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};
// Every declaration in text, in order; error is set when one does not have the form.
std::vector<ParsedSource> ParseSource(const std::string& text, std::string& error);

std::string BytesAsText(const std::vector<uint8_t>& bytes);

// A C function, Print(const ZadBitmap* b, unsigned size), with which the tests' firmware
// programs print a bitmap compiled from C source as its binary record holds it: the
// header's flags, bits per pixel, width and height, then size data bytes, in
// hexadecimal on one line. It needs <stdio.h> and the device's types before it.
extern const char PrintBitmapFunction[];
// The line that PrintBitmapFunction prints for the bitmap of a binary record.
std::string PrintedRecord(const std::vector<uint8_t>& record);

}  // namespace zadtest
