// OutputStream: the output file of a conversion run. The output is written into a new
// file beside the one it is for, and put in that file's place only when it is complete
// and on the disk, so that a write that fails (a full disk) loses nothing: the earlier
// file, or the input when both name one file, keeps its bytes. A thin layer over the C
// run-time stream that remembers whether every write succeeded, and that does the
// text-mode line-end translation itself, so that a file written as text holds the same
// bytes on every platform.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace zad {

class OutputStream {
 public:
  // How the file is written: text is appended after what the file already holds (the
  // new file starts with a copy of it); a binary output replaces the file.
  enum Mode { AppendText, ReplaceBinary };

  OutputStream() = default;
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  ~OutputStream();

  // Starts the new file for path (discarding any earlier one unfinished). A symbolic
  // link is followed: the file it leads to is the one replaced, and the link stays. A
  // replaced file keeps its permission bits; a new one gets those of any new file.
  // False, with nothing created or changed, when path names something other than a
  // regular file or a free name (a folder, FIFO, device or socket), when that file
  // cannot be read and written, or when its folder takes no new file.
  bool Open(const char* path, Mode mode);
  bool IsOpen() const { return stream_ != nullptr; }

  // Writes count bytes unchanged; false when they were not all written.
  bool Write(const void* bytes, size_t count);
  // Writes text with every "\n" stored as carriage return and line feed, the line end
  // of the device's tool chain, on every platform; false when it was not all written.
  bool WriteText(const char* text, size_t count);

  // Completes the file: flushed to the disk, then put in the place of the file it is
  // for. True only when it was open, every write since Open succeeded and both steps
  // succeeded; otherwise the new file is removed and the earlier file left as it was.
  bool Close();
  // Removes the new file unfinished; the earlier file stays as it was.
  void Discard();

 private:
  // Starts the new file from the file it replaces: its permission bits, and with
  // AppendText its bytes.
  bool StartFrom(std::FILE* existing, Mode mode);

  std::FILE* stream_ = nullptr;
  std::string target_;     // the file that the output replaces (links followed)
  std::string temporary_;  // the new file, beside it
  bool failed_ = false;
};

}  // namespace zad
