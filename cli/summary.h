// The one-line descriptions that convert and show print.
#pragma once

#include <string>

#include "cli/splash_file.h"

namespace zad::cli {

// Form, size, depth, flags, encoded against unencoded size, and what the form adds:
// the bitmap's place among a C source file's bitmaps, an Intel HEX image's records
// and address range.
std::string DescribeFile(const SplashFile& file);

}  // namespace zad::cli
