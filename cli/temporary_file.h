// A file of the program's own in the system's temporary folder (TMPDIR, else /tmp),
// empty when made and removed when the object goes: where standard input is kept for
// the library, which reads images from paths only, and where a conversion is written
// before it is known to fit its budget or before it goes to a pipe.
#pragma once

#include <cstdio>
#include <string>

namespace zad::cli {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes the file; false with the system's reason.
  bool Create(std::string& error);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Copies everything from one open stream to another; false with the system's reason.
bool CopyStream(std::FILE* from, std::FILE* to, std::string& error);

// The whole of standard input into file (made here); false with the reason.
bool KeepStandardInput(TemporaryFile& file, std::string& error);

}  // namespace zad::cli
