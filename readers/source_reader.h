// Reads the bitmaps out of a C source file that conversions appended to: each run left
// an array NAME_BitmapData and, right after it, the ZadBitmap structure NAME_Bitmap over
// it (NAME is CustomSplash unless the conversion chose another). Other text in the file
// is passed over.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "readers/splash_record.h"

namespace zad::readers {

struct SourceRun {
  size_t line = 0;  // where the array's declaration begins
  std::string name;  // the names' prefix
  SplashRecord record;
};

// Every run in the file, in file order. A declaration of either name that does not
// parse, an array without its structure, a structure without its array or a count
// of values that differs from the declared size make the whole file damaged.
bool ReadSourceRuns(const std::string& text, std::vector<SourceRun>& runs, std::string& error);

}  // namespace zad::readers
