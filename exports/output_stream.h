// OutputStream: the output file of a conversion run. A thin layer over the C run-time
// stream that remembers whether every write succeeded, and that does the text-mode
// line-end translation itself, so that a file written as text holds the same bytes
// on every platform.
#pragma once

#include <cstddef>
#include <cstdio>

namespace zad {

class OutputStream {
 public:
  // How the file is opened: text is appended after what the file already holds; a
  // binary output replaces the file.
  enum Mode { AppendText, ReplaceBinary };

  OutputStream() = default;
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  ~OutputStream();

  // Opens path (closing any earlier file first, its result lost); false when the file
  // cannot be opened.
  bool Open(const char* path, Mode mode);
  bool IsOpen() const { return stream_ != nullptr; }

  // Writes count bytes unchanged; false when they were not all written.
  bool Write(const void* bytes, size_t count);
  // Writes text with every "\n" stored as carriage return and line feed, the line end
  // of the device's tool chain, on every platform; false when it was not all written.
  bool WriteText(const char* text, size_t count);

  // Closes the file; true only when it was open, every write since Open succeeded and
  // the close (with its final flush) succeeded.
  bool Close();

 private:
  std::FILE* stream_ = nullptr;
  bool failed_ = false;
};

}  // namespace zad
