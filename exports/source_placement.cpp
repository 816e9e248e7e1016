#include "exports/source_placement.h"

namespace zad {
namespace {

// A line end and the declaration that closes every bitmap the writer appends.
constexpr char Mark[] = "\nZadBitmap ";
constexpr size_t MarkLength = sizeof Mark - 1;

}  // namespace

void SourcePlacement::Take(const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (c == '\n') {
      ++lineEnds_;
      matched_ = 1;  // the mark's line end; no other character of it is one
      continue;
    }
    matched_ = c == Mark[matched_] ? matched_ + 1 : 0;
    if (matched_ == MarkLength) {
      ++bitmaps_;
      matched_ = 0;
    }
  }
}

}  // namespace zad
