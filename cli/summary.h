// The one-line descriptions that convert and show print.
#pragma once

#include <string>

#include "cli/output_form.h"
#include "exports/bitmap_writing.h"
#include "readers/splash_file.h"
#include "zadsplash.h"

namespace zad::cli {

// Form, size, depth, flags, encoded against unencoded size, and what the form adds:
// the bitmap's place among a C source file's bitmaps, an Intel HEX image's records
// and address range.
std::string DescribeFile(const readers::SplashFile& file);

// The same line for a binary record or Intel HEX image from the figures that
// ZadSplashLastRecord gives of the run that wrote it, without reading the file back.
std::string DescribeRecord(OutputForm form, const ZadSplashRecordInfo& record);
// The same from what the write step reports (RecordInfoOf's figures of it), for C
// source with its place in the file as the append counted it and the names' prefix.
std::string DescribeWritten(OutputForm form, const WrittenBitmap& written, const std::string& symbolPrefix = "");

}  // namespace zad::cli
