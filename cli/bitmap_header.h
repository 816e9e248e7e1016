// The header that `convert --header` writes beside its C source: an extern declaration
// of every bitmap's array and ZadBitmap that the C files define, under an include
// guard, so that the rest of a build can use the bitmaps. The bitmaps are those the
// source reader reads back from the files as written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zad::cli {

struct DeclaredBitmap {
  std::string prefix;  // of its names, PREFIX_BitmapData and PREFIX_Bitmap
  uint32_t dataBytes = 0;
  std::string file;  // the C source that defines it, as the user named it
};

// Appends the bitmaps of the C source at path (in file order); false with the reader's
// reason when it does not read back.
bool ReadDeclaredBitmaps(const std::string& path, const std::string& shownName, std::vector<DeclaredBitmap>& bitmaps,
                         std::string& error);

// The header's text for bitmaps, with CR LF line ends as the C source has; the include
// guard from path's file name.
std::string BitmapHeaderText(const std::string& path, const std::vector<DeclaredBitmap>& bitmaps);

// Writes the header at path the way the library writes its outputs (into a new file
// that takes the place of an earlier one only when complete); false with the reason,
// also when two bitmaps have the same names, which one build cannot declare.
bool WriteBitmapHeader(const std::string& path, const std::vector<DeclaredBitmap>& bitmaps, std::string& error);

}  // namespace zad::cli
