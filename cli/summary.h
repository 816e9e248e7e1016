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

// The same line from what the run that wrote the file reports, without reading it back:
// for C source its place in the file as the append counted it, and the names' prefix.
std::string DescribeWritten(OutputForm form, const WrittenBitmap& written, const std::string& symbolPrefix = "");

}  // namespace zad::cli
