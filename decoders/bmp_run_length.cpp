#include "decoders/bmp_run_length.h"

#include <algorithm>

namespace zad {

namespace {

// The second byte of a pair whose first (the run length) is 0.
enum RunLengthEscape : uint8_t {
  EndOfLine = 0,
  EndOfBitmap = 1,
  Delta = 2,  // two more bytes: pixels to the right, rows up
  // Larger values start an absolute run of that many pixels, padded to 16 bits.
};

// The file's bytes in blocks, one at a time.
class ByteSource {
 public:
  explicit ByteSource(ImageFile& file) : file_(file) {}

  // False once the file has ended.
  bool Next(uint8_t& byte) {
    if (at_ == end_) {
      end_ = file_.Read(block_, sizeof block_);
      at_ = 0;
      if (end_ == 0) return false;
    }
    byte = block_[at_++];
    return true;
  }

 private:
  ImageFile& file_;
  uint8_t block_[4096];
  size_t at_ = 0;
  size_t end_ = 0;
};

// The position of the next pixel, in file rows from the bottom.
class RowCursor {
 public:
  explicit RowCursor(const RunLengthTarget& target) : target_(target) {}

  bool PastLastRow() const { return row_ >= target_.height; }
  // Rows from the bottom that the cursor has left, or filled to their end.
  uint32_t FinishedRows() const { return std::min(target_.height, x_ == target_.width ? row_ + 1 : row_); }
  uint32_t RoomInRow() const { return target_.width - x_; }
  void NextLine() {
    x_ = 0;
    ++row_;
  }
  void Move(uint8_t right, uint8_t up) {
    x_ = std::min(target_.width, x_ + right);
    row_ += up;
  }
  // Pixels beyond the end of the row are dropped.
  void Put(uint8_t index) {
    if (x_ == target_.width) return;
    uint8_t* row = target_.data + static_cast<size_t>(target_.height - 1 - row_) * target_.rowBytes;
    if (target_.bitsPerPixel == 8) {
      row[x_] = index;
    } else {
      const unsigned shift = (x_ & 1) != 0 ? 0 : 4;  // the left pixel in the high nibble
      uint8_t& byte = row[x_ / 2];
      byte = static_cast<uint8_t>((byte & ~(0x0F << shift)) | (index & 0x0F) << shift);
    }
    ++x_;
  }

 private:
  const RunLengthTarget& target_;
  uint32_t x_ = 0;
  uint32_t row_ = 0;
};

// An encoded run: count pixels of one byte's index (RLE8) or of its two nibbles in turn.
void PutRun(RowCursor& cursor, uint32_t count, uint8_t value, int32_t bitsPerPixel) {
  count = std::min(count, cursor.RoomInRow());
  for (uint32_t i = 0; i < count; ++i) {
    cursor.Put(bitsPerPixel == 8 ? value : (i & 1) != 0 ? value & 0x0F : value >> 4);
  }
}

// An absolute run of count pixels; false when the file ends inside it.
bool PutAbsolute(ByteSource& source, RowCursor& cursor, uint32_t count, int32_t bitsPerPixel) {
  const uint32_t bytes = bitsPerPixel == 8 ? count : (count + 1) / 2;
  for (uint32_t i = 0; i < bytes; ++i) {
    uint8_t byte = 0;
    if (!source.Next(byte)) return false;
    if (bitsPerPixel == 8) {
      cursor.Put(byte);
      continue;
    }
    cursor.Put(byte >> 4);
    if (2 * i + 1 < count) cursor.Put(byte & 0x0F);
  }
  uint8_t padding = 0;
  return bytes % 2 == 0 || source.Next(padding);
}

}  // namespace

RunLengthEnd DecodeBmpRunLength(ImageFile& file, const RunLengthTarget& target) {
  ByteSource source(file);
  RowCursor cursor(target);
  uint8_t count = 0;
  uint8_t value = 0;
  for (;;) {
    if (cursor.PastLastRow()) return {};
    if (!source.Next(count) || !source.Next(value)) return {true, cursor.FinishedRows()};
    if (count != 0) {
      PutRun(cursor, count, value, target.bitsPerPixel);
      continue;
    }
    uint8_t right = 0;
    uint8_t up = 0;
    switch (value) {
      case EndOfLine:
        cursor.NextLine();
        break;
      case EndOfBitmap:
        return {};
      case Delta:
        if (!source.Next(right) || !source.Next(up)) return {true, cursor.FinishedRows()};
        cursor.Move(right, up);
        break;
      default:
        if (!PutAbsolute(source, cursor, value, target.bitsPerPixel)) return {true, cursor.FinishedRows()};
        break;
    }
  }
}

}  // namespace zad
