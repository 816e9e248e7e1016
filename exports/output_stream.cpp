#include "exports/output_stream.h"

namespace zad {

OutputStream::~OutputStream() {
  if (stream_) std::fclose(stream_);
}

bool OutputStream::Open(const char* path, Mode mode) {
  if (stream_) Close();
  failed_ = false;
  if (path == nullptr || path[0] == 0) return false;
  // Binary in both modes: line ends are translated here, not by the platform.
  stream_ = std::fopen(path, mode == AppendText ? "ab" : "wb");
  return stream_ != nullptr;
}

bool OutputStream::Write(const void* bytes, size_t count) {
  if (!stream_) return false;
  if (count == 0) return !failed_;
  if (std::fwrite(bytes, 1, count, stream_) != count) failed_ = true;
  return !failed_;
}

bool OutputStream::WriteText(const char* text, size_t count) {
  // Translated through a fixed buffer, so that text of any length needs no allocation.
  char buffer[8192];
  size_t used = 0;
  for (size_t i = 0; i < count; ++i) {
    if (used + 2 > sizeof buffer) {
      Write(buffer, used);
      used = 0;
    }
    if (text[i] == '\n') buffer[used++] = '\r';
    buffer[used++] = text[i];
  }
  Write(buffer, used);
  return IsOpen() && !failed_;
}

bool OutputStream::Close() {
  if (!stream_) return false;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  return closed && !failed_;
}

}  // namespace zad
