#include "cli/summary.h"

#include <cstdarg>
#include <cstdio>

#include "convert/bitmap_frame.h"

namespace zad::cli {
namespace {

std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace

std::string DescribeFile(const SplashFile& file) {
  const SplashRecord& record = file.record;
  const unsigned long long raw = static_cast<unsigned long long>(record.width) * record.height;
  std::string text = FormTitle(file.form);
  if (file.form == OutputForm::Source) {
    text += Format(", bitmap %zu of %zu (line %zu)", file.run, file.runs, file.runLine);
  }
  text += Format(", %u x %u, %u bits, flags 0x%02x", record.width, record.height, record.bitsPerPixel, record.flags);
  if ((record.flags & FrameEncoded) != 0) {
    const double percent = raw == 0 ? 0.0 : 100.0 * static_cast<double>(record.data.size()) / static_cast<double>(raw);
    text += Format(", %zu bytes encoded against %llu raw (%.1f%%)", record.data.size(), raw, percent);
  } else {
    text += Format(", %llu bytes unencoded", raw);
  }
  if (file.form == OutputForm::Hex) {
    text += Format(", %zu records, 0x%08x-0x%08x", file.hexRecords, file.firstAddress, file.lastAddress);
  }
  return text;
}

}  // namespace zad::cli
