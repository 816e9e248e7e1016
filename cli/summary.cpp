/*
 * Builds the one-line summary of a converted file. Three entry points gather the figures, from a
 * file read back, from the library's record or from what the write step reports, into one common
 * struct, and a single function words it. The same facts therefore give the same line whichever
 * way they came.
 */
#include "cli/summary.h"

#include <cstdarg>
#include <cstdio>

#include "convert/bitmap_frame.h"
#include "exports/output_writers.h"
#include "exports/record_info.h"

namespace zad::cli {
namespace {

// Cuts its result at 255 characters. Text of free length, such as the bitmap's name, is therefore
// appended outside it.
std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// What a summary line says, whether read from a file or taken from the run that wrote it.
struct FileFacts {
  OutputForm form = OutputForm::Binary;
  uint8_t flags = 0;
  uint8_t bitsPerPixel = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  size_t dataBytes = 0;
  // Used for C source only; the other forms leave these at their defaults, and Describe does not
  // read them.
  size_t run = 1, runs = 1, runLine = 0;
  std::string runName;
  size_t hexRecords = 0;
  uint32_t firstAddress = 0, lastAddress = 0;
};

std::string Describe(const FileFacts& facts) {
  // The pixel count is also the unencoded size in bytes, one byte a pixel.
  const unsigned long long raw = static_cast<unsigned long long>(facts.width) * facts.height;
  std::string text = FormTitle(facts.form);
  if (facts.form == OutputForm::Source) {
    text += Format(", bitmap %zu of %zu (line %zu, ", facts.run, facts.runs, facts.runLine) + facts.runName +
            SymbolBitmapSuffix + ")";
  }
  text += Format(", %u x %u, %u bits, flags 0x%02x", facts.width, facts.height, facts.bitsPerPixel, facts.flags);
  if ((facts.flags & FrameEncoded) != 0) {
    // For 480 x 272 pixels raw is 130560, so 32640 encoded bytes give 25.0%. An empty bitmap gives
    // 0.0 instead of a division by zero.
    const double percent = raw == 0 ? 0.0 : 100.0 * static_cast<double>(facts.dataBytes) / static_cast<double>(raw);
    text += Format(", %zu bytes encoded against %llu raw (%.1f%%)", facts.dataBytes, raw, percent);
  } else {
    // Prints the size worked out from width and height; dataBytes plays no part for an unencoded
    // bitmap.
    text += Format(", %llu bytes unencoded", raw);
  }
  if (facts.form == OutputForm::Hex) {
    text += Format(", %zu records, 0x%08x-0x%08x", facts.hexRecords, facts.firstAddress, facts.lastAddress);
  }
  return text;
}

// The facts of a record as ZadSplashLastRecord gives them.
FileFacts FactsOf(OutputForm form, const ZadSplashRecordInfo& record) {
  FileFacts facts;
  facts.form = form;
  facts.flags = static_cast<uint8_t>(record.flags);
  facts.bitsPerPixel = static_cast<uint8_t>(record.bitsPerPixel);
  facts.width = static_cast<uint16_t>(record.width);
  facts.height = static_cast<uint16_t>(record.height);
  facts.dataBytes = record.encodedBytes;
  facts.hexRecords = record.hexRecords;
  facts.firstAddress = static_cast<uint32_t>(record.hexFirstAddress);
  facts.lastAddress = static_cast<uint32_t>(record.hexLastAddress);
  return facts;
}

}  // namespace

std::string DescribeFile(const readers::SplashFile& file) {
  const readers::SplashRecord& record = file.record;
  FileFacts facts;
  facts.form = file.form;
  facts.flags = record.flags;
  facts.bitsPerPixel = record.bitsPerPixel;
  facts.width = record.width;
  facts.height = record.height;
  // The size of the data as read back, where the other two ways take the count the run reported.
  facts.dataBytes = record.data.size();
  facts.run = file.run;
  facts.runs = file.runs;
  facts.runLine = file.runLine;
  facts.runName = file.runName;
  facts.hexRecords = file.hexRecords;
  facts.firstAddress = file.firstAddress;
  facts.lastAddress = file.lastAddress;
  return Describe(facts);
}

std::string DescribeRecord(OutputForm form, const ZadSplashRecordInfo& record) { return Describe(FactsOf(form, record)); }

std::string DescribeWritten(OutputForm form, const WrittenBitmap& written, const std::string& symbolPrefix) {
  // Going through RecordInfoOf puts the write step's figures in the library's record form, so
  // FactsOf serves both.
  FileFacts facts = FactsOf(form, RecordInfoOf(static_cast<int32_t>(form), written));
  if (form == OutputForm::Source) {
    // The appended bitmap is the file's last.
    facts.run = facts.runs = written.sourceBitmap;
    facts.runLine = static_cast<size_t>(written.sourceLine);
    facts.runName = symbolPrefix;
  }
  return Describe(facts);
}

}  // namespace zad::cli
