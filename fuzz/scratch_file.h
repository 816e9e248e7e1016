// What the decoder fuzz targets share: a scratch file that each input is written to
// (the decoders read files, not memory), and a check that stops the run when a
// promise of a successful read does not hold.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zadfuzz {

// One scratch file per process, rewritten for every input.
class ScratchFile {
 public:
  explicit ScratchFile(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr ? dir : "/tmp") + "/" + name + "-XXXXXX";
    fd_ = mkstemp(path_.data());
    if (fd_ < 0) std::abort();
  }
  ~ScratchFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const char* Fill(const uint8_t* data, size_t size) {
    if (ftruncate(fd_, 0) != 0) std::abort();
    if (size != 0 && pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    return path_.c_str();
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// Names the broken promise before stopping, so that a finding says which check failed.
inline void RequireAt(bool condition, const char* text, const char* file, int line) {
  if (condition) return;
  std::fprintf(stderr, "%s:%d: promise broken: %s\n", file, line, text);
  std::abort();
}

}  // namespace zadfuzz

#define Require(condition) ::zadfuzz::RequireAt((condition), #condition, __FILE__, __LINE__)
