// The one-line descriptions that convert and show print.
#pragma once

#include <string>

#include "cli/output_form.h"
#include "exports/bitmap_writing.h"
#include "readers/splash_file.h"

namespace zad::cli {

// Form, size, depth, flags, encoded against unencoded size, and what the form adds:
// the bitmap's place among a C source file's bitmaps, an Intel HEX image's records
// and address range.
std::string DescribeFile(const readers::SplashFile& file);

// The same line for a binary record or Intel HEX image from what the run that wrote it
// reports, without reading the file back.
std::string DescribeWritten(OutputForm form, const WrittenBitmap& written);

}  // namespace zad::cli
