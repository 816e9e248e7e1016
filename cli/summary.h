// The one-line descriptions that convert and show print.
#pragma once

#include <string>

#include "cli/splash_file.h"
#include "exports/image_dll.h"

namespace zad::cli {

// Form, size, depth, flags, encoded against unencoded size, and what the form adds:
// the bitmap's place among a C source file's bitmaps, an Intel HEX image's records
// and address range.
std::string DescribeFile(const SplashFile& file);

// The same line for a binary record or Intel HEX image from what the run that wrote it
// reports, without reading the file back.
std::string DescribeWritten(OutputForm form, const WrittenBitmap& written);

}  // namespace zad::cli
