// MemoryImageFile: an ImageFile over bytes in memory, for an image that a host hands over
// instead of naming a file. It reads as the C run-time's stream of a file holding those
// bytes reads (positions, the end-of-file mark, line reads, seeks past the end), so that
// every decoder reads it unchanged. Read-only; it does not own the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/image_file.h"

namespace zad {

class MemoryImageFile : public ImageFile {
 public:
  MemoryImageFile() = default;

  // Reads bytes[0, size) from offset 0 until Close; the bytes must stay until then. A
  // stream of more than 4 GiB - 1 bytes states that length (GetLength answers 32 bits).
  void Attach(const uint8_t* bytes, size_t size);

  void Close() override;
  int32_t GetMode() const override;
  bool IsEof() const override { return eof_; }
  bool IsOpen() const override { return open_; }
  // A memory stream is not opened by path: closes it and answers false.
  bool Open(const char* path, int32_t flags) override;
  size_t Read(void* buffer, size_t count) override;
  size_t ReadLine(char* buffer, size_t size) override;
  bool Seek(int32_t offset, int32_t origin) override;
  uint32_t GetLength() override;
  // Nothing is written into the host's image.
  size_t Write(const void* buffer, size_t count) override;
  size_t WriteString16(const uint16_t* text) override;
  size_t WriteString8(const char* text) override;

 private:
  const uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
  uint64_t position_ = 0;  // may lie past the end, as a stream's may after a seek
  int32_t mode_ = 0;        // as a stream's open mode, kept after Close
  bool open_ = false;
  bool eof_ = false;
};

}  // namespace zad
