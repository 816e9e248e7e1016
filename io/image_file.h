// ImageFile: the stream through which images and the JPEG decoder's store files are
// read and written. It opens regular files only (see OpenRegularFile): a FIFO, device,
// socket or folder fails to open at once. Every operation on a closed stream is a
// harmless no-op that answers 0, false or (for ReadByte) 0xFF.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zad {

// Open-mode flags: the lowest access bit that is set decides the C open mode.
enum ImageFileMode : int32_t {
  ModeRead = 0x01,          // "r"
  ModeReadUpdate = 0x02,    // "r+"
  ModeWrite = 0x04,         // "w"
  ModeWriteUpdate = 0x08,   // "w+"
  ModeAppend = 0x10,        // "a"
  ModeAppendUpdate = 0x20,  // "a+"
  ModeBinary = 0x40,        // "b" appended
};

// Seek origins. Bit 0x02 is tested first, then 0x04; anything else counts from the start.
enum ImageFileSeek : int32_t {
  SeekStart = 1,
  SeekCurrent = 2,
  SeekEnd = 4,
};

// Longest path, terminator included, that Open accepts.
constexpr size_t ImageFilePathLimit = 260;

// The C open-mode string for a set of mode flags ("r", "r+", ... with "b" when binary).
std::string BuildModeString(int32_t flags);

class ImageFile {
 public:
  ImageFile() = default;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  virtual ~ImageFile();

  virtual void Close();
  virtual uint8_t ReadByte();
  virtual int32_t GetMode() const { return mode_; }
  virtual bool IsEof() const;
  virtual bool IsOpen() const { return stream_ != nullptr; }
  virtual bool Open(const char* path, int32_t flags);
  virtual size_t Read(void* buffer, size_t count);
  virtual size_t ReadLine(char* buffer, size_t size);
  virtual bool Seek(int32_t offset, int32_t origin);
  virtual uint32_t GetLength();
  virtual size_t Write(const void* buffer, size_t count);
  virtual size_t WriteString16(const uint16_t* text);
  virtual size_t WriteString8(const char* text);

  // Takes over an open stream of a file without a name to reopen it by (a private
  // temporary file), as Open with these flags would have opened it; true when a stream
  // is held afterwards. Path() is empty.
  bool Adopt(std::FILE* stream, int32_t flags);

  // The path of the last Open that got past the path checks; empty after Close.
  const std::string& Path() const { return path_; }

 private:
  std::FILE* stream_ = nullptr;
  std::string path_;
  int32_t mode_ = 0;
};

}  // namespace zad
