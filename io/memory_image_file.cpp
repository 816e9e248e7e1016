#include "io/memory_image_file.h"

#include <algorithm>
#include <cstring>

namespace zad {

void MemoryImageFile::Attach(const uint8_t* bytes, size_t size) {
  Close();
  bytes_ = bytes;
  size_ = bytes != nullptr ? size : 0;
  open_ = true;
  mode_ = ModeRead | ModeBinary;
}

void MemoryImageFile::Close() {
  bytes_ = nullptr;
  size_ = 0;
  position_ = 0;
  open_ = false;
  eof_ = false;
  ImageFile::Close();
}

int32_t MemoryImageFile::GetMode() const { return mode_; }

bool MemoryImageFile::Open(const char*, int32_t) {
  Close();
  return false;
}

size_t MemoryImageFile::Read(void* buffer, size_t count) {
  if (!open_ || buffer == nullptr || count == 0) return 0;
  const uint64_t left = position_ < size_ ? size_ - position_ : 0;
  const size_t got = static_cast<size_t>(std::min<uint64_t>(count, left));
  if (got > 0) std::memcpy(buffer, bytes_ + position_, got);
  position_ += got;
  // As fread: the end is marked only by a read that asked for more than was left.
  if (got < count) eof_ = true;
  return got;
}

size_t MemoryImageFile::ReadLine(char* buffer, size_t size) {
  if (!open_ || buffer == nullptr || size == 0) return 0;
  // As fgets: at most size - 1 characters, up to and with the first line feed.
  size_t length = 0;
  while (length + 1 < size) {
    if (position_ >= size_) {
      eof_ = true;
      break;
    }
    const char c = static_cast<char>(bytes_[position_++]);
    buffer[length++] = c;
    if (c == '\n') break;
  }
  if (length == 0 && size > 1) return 0;  // nothing before the end: fgets answers null
  buffer[length] = 0;
  return std::strlen(buffer);
}

bool MemoryImageFile::Seek(int32_t offset, int32_t origin) {
  if (!open_) return false;
  int64_t base = 0;
  if (origin & SeekCurrent) {
    base = static_cast<int64_t>(position_);
  } else if (origin & SeekEnd) {
    base = static_cast<int64_t>(size_);
  }
  // As fseek: no position before the start; any after the end.
  const int64_t target = base + offset;
  if (target < 0) return false;
  position_ = static_cast<uint64_t>(target);
  eof_ = false;
  return true;
}

uint32_t MemoryImageFile::GetLength() {
  if (!open_) return 0;
  eof_ = false;  // as a stream's, whose length is told by seeking to the end and back
  return static_cast<uint32_t>(std::min<uint64_t>(size_, UINT32_MAX));
}

size_t MemoryImageFile::Write(const void*, size_t) { return 0; }

size_t MemoryImageFile::WriteString16(const uint16_t*) { return 0; }

size_t MemoryImageFile::WriteString8(const char*) { return 0; }

}  // namespace zad
