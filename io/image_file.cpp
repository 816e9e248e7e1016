#include "io/image_file.h"

#include <cstring>

#include "io/file_system.h"

namespace zad {

std::string BuildModeString(int32_t flags) {
  static const struct {
    int32_t bit;
    const char* base;
  } ModeStrings[] = {
      {ModeRead, "r"},   {ModeReadUpdate, "r+"}, {ModeWrite, "w"},
      {ModeWriteUpdate, "w+"}, {ModeAppend, "a"}, {ModeAppendUpdate, "a+"},
  };
  std::string mode = "r";
  for (const auto& m : ModeStrings) {
    if (flags & m.bit) {
      mode = m.base;
      break;
    }
  }
  if (flags & ModeBinary) mode += 'b';
  return mode;
}

ImageFile::~ImageFile() {
  if (stream_) std::fclose(stream_);
}

void ImageFile::Close() {
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  path_.clear();
}

uint8_t ImageFile::ReadByte() {
  // The end-of-file state is set only by a read that has already failed, so a 0xFF may be data or
  // the end; IsEof afterwards tells which.
  if (!IsOpen() || IsEof()) return 0xFF;
  uint8_t byte = 0xFF;
  return Read(&byte, 1) == 1 ? byte : 0xFF;
}

bool ImageFile::IsEof() const { return stream_ != nullptr && std::feof(stream_) != 0; }

namespace {

// The mode flags that an open stores: bit 0x80 and higher discarded, read by default.
int32_t StoredMode(int32_t flags) {
  flags &= 0x7F;
  // Testing after the mask lets 0x80 alone become ModeRead, and ModeBinary alone become 0x41,
  // "rb".
  if (flags == 0 || flags == ModeBinary) flags |= ModeRead;
  return flags;
}

}  // namespace

bool ImageFile::Open(const char* path, int32_t flags) {
  if (IsOpen()) Close();
  if (path == nullptr) return false;
  const size_t length = std::strlen(path);
  // The limit counts the terminator: 259 characters pass, 260 are refused.
  if (length == 0 || length + 1 > ImageFilePathLimit) return false;

  mode_ = StoredMode(flags);
  path_.assign(path, length);
  // Only a regular file (or a new one) is opened: a FIFO or device could block the
  // open or feed the decoders without end.
  stream_ = OpenRegularFile(path_.c_str(), BuildModeString(mode_).c_str());
  // On failure path_ and mode_ keep the attempted values, while IsOpen answers false.
  return stream_ != nullptr;
}

bool ImageFile::Adopt(std::FILE* stream, int32_t flags) {
  Close();
  if (stream == nullptr) return false;
  mode_ = StoredMode(flags);
  stream_ = stream;
  return true;
}

size_t ImageFile::Read(void* buffer, size_t count) {
  if (!IsOpen() || buffer == nullptr || count == 0) return 0;
  return std::fread(buffer, 1, count, stream_);
}

size_t ImageFile::ReadLine(char* buffer, size_t size) {
  if (!IsOpen() || buffer == nullptr || size == 0) return 0;
  // fgets takes an int size; a larger buffer is simply used up to INT_MAX.
  const int limit = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
  // The newline stays in the buffer and is counted. A line longer than size - 1 characters arrives
  // in pieces over several calls.
  if (std::fgets(buffer, limit, stream_) == nullptr) return 0;
  return std::strlen(buffer);
}

bool ImageFile::Seek(int32_t offset, int32_t origin) {
  if (!IsOpen()) return false;
  int whence = SEEK_SET;
  if (origin & SeekCurrent) {
    whence = SEEK_CUR;
  } else if (origin & SeekEnd) {
    whence = SEEK_END;
  }
  return std::fseek(stream_, offset, whence) == 0;
}

uint32_t ImageFile::GetLength() {
  if (!IsOpen()) return 0;
  const long position = std::ftell(stream_);
  uint32_t length = 0;
  if (Seek(0, SeekEnd)) {
    const long end = std::ftell(stream_);
    // A failed ftell answers -1, which the test keeps from turning into a huge unsigned length.
    if (end > 0) length = static_cast<uint32_t>(end);
  }
  if (position >= 0) std::fseek(stream_, position, SEEK_SET);
  return length;
}

size_t ImageFile::Write(const void* buffer, size_t count) {
  if (!IsOpen() || buffer == nullptr || count == 0) return 0;
  return std::fwrite(buffer, 1, count, stream_);
}

size_t ImageFile::WriteString16(const uint16_t* text) {
  if (text == nullptr) return 0;
  size_t units = 0;
  while (text[units] != 0) ++units;
  // The result counts 16-bit units, not bytes, and the terminator is not written.
  if (units == 0 || !IsOpen()) return 0;
  return std::fwrite(text, sizeof(uint16_t), units, stream_);
}

size_t ImageFile::WriteString8(const char* text) {
  if (!IsOpen() || text == nullptr) return 0;
  if (std::fputs(text, stream_) < 0) return 0;
  return std::strlen(text);
}

}  // namespace zad
