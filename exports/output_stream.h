// OutputStream: the output file of a conversion run. The output is written into a new
// file beside the one it is for, and put in that file's place only when it is complete
// and on the disk, so that a write that fails (a full disk) loses nothing: the earlier
// file, or the input when both name one file, keeps its bytes. Text appended to a file
// is appended under an exclusive lock of that file (on Windows an exclusive turn for
// its path), held from the reading of its earlier bytes until the new file has taken
// its place, so that appends of any number of processes and threads to one file all
// land. A thin layer over the C
// run-time stream that remembers whether every write succeeded, and that does the
// text-mode line-end translation itself, so that a file written as text holds the same
// bytes on every platform.
//
// Instead of a file, a binary output may go into a buffer of the host's (UseMemory): it
// is gathered while it is written and copied into the buffer only when complete and
// within the buffer's capacity, so that a buffer too small is left as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "exports/byte_output.h"
#include "io/file_system.h"

namespace zad {

class OutputStream final : public ByteOutput {
 public:
  // How the file is written: text is appended after what the file already holds (the
  // new file starts with a copy of it); a binary output replaces the file.
  enum Mode { AppendText, ReplaceBinary };

  // Sees the bytes that an append starts from (the file's earlier text), in pieces in
  // file order, as the append copies them (or, for a file written in place, reads them):
  // for a caller that must know what its text follows.
  class EarlierBytes {
   public:
    virtual void Take(const char* bytes, size_t count) = 0;

   protected:
    ~EarlierBytes() = default;
  };

  // The host's buffer that an output goes into instead of a file (ZadSplashOutputMemory).
  struct MemoryTarget {
    void* buffer = nullptr;
    size_t capacity = 0;
    size_t* written = nullptr;  // set by Close: the output's size, whether it fit or not
  };

  OutputStream() = default;
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  ~OutputStream() override;

  // Starts the new file for path (discarding any earlier one unfinished). Links are
  // followed by the system's open: the file it reaches is the one replaced (the new
  // file is made beside it), and the link stays. A replaced file keeps its permission
  // bits; a new one gets those of any new file. With AppendText the file is locked
  // until Close or Discard (a missing one is created empty and locked; it goes again
  // when the append fails). A file without a name, reached through a descriptor's path
  // (/proc/self/fd/N), is written in place: nobody but the descriptor's owner can read
  // it. False, with nothing created or changed, when path names something other than
  // a regular file or a free name (a folder, FIFO, device or socket), when that file
  // cannot be read and written, or when its folder takes no new file.
  bool Open(const char* path, Mode mode, EarlierBytes* earlier = nullptr);
  bool IsOpen() const { return stream_ != nullptr || gathering_; }

  // From now on (target not null) Open takes no file: it starts gathering the output for
  // target (ReplaceBinary only; AppendText is refused), and Close copies it into target's
  // buffer when it fits, setting *target->written either way. Null: files again. The
  // target must stay valid while it is set.
  void UseMemory(const MemoryTarget* target);
  const MemoryTarget* Memory() const { return memory_; }
  // Whether the last output into memory failed only because the buffer is smaller than
  // the output (*Memory()->written is the size it needs).
  bool OutgrewBuffer() const { return outgrewBuffer_; }

  // Writes count bytes unchanged; false when they were not all written. The system is
  // asked to begin putting them on the disk every WriteBackBytes, so that Close finds
  // little left to flush.
  bool Write(const void* bytes, size_t count) override;
  // Writes count bytes over those written at offset since Open (an append's copy of the
  // earlier text included); false when they could not be written.
  bool Rewrite(uint64_t offset, const void* bytes, size_t count) override;
  // Writes text with every "\n" stored as carriage return and line feed, the line end
  // of the device's tool chain, on every platform; false when it was not all written.
  bool WriteText(const char* text, size_t count);

  // Completes the file: flushed to the disk, then put in the place of the file it is
  // for. True only when it was open, every write since Open succeeded and both steps
  // succeeded; otherwise the new file is removed and the earlier file left as it was.
  bool Close();
  // Removes the new file unfinished; the earlier file stays as it was.
  void Discard();

  // The system's errno of the step that failed last (0 when none did): ENOSPC, EDQUOT
  // or EFBIG for a full disk, whichever step met it.
  int LastErrno() const { return lastErrno_; }

 private:
  enum class Target { Opened, Moved, Refused };
  // Opens (and with AppendText locks) the file path names, or finds its name free;
  // Moved when path came to name another file meanwhile.
  Target OpenTarget(const char* path, Mode mode);
  // The new file beside the target, started from the file it replaces: its permission
  // bits, and with AppendText its bytes.
  bool StartNewFile(Mode mode);
  bool CopyEarlierBytes();
  // Hands the earlier bytes of a file written in place to earlier_, the stream left at
  // its end.
  bool ShowEarlierBytes();
  // Puts the complete new file in the target's place.
  bool PutInPlace();
  // Closes the target (releasing its lock and the turn), removing it first when the
  // stream created it and it is still empty, unless keep.
  void ReleaseTarget(bool keep);
  void Fail();
  bool Gather(const void* bytes, size_t count);
  // Hands the gathered output to the memory target; true when it fit.
  bool Deliver();

  const MemoryTarget* memory_ = nullptr;
  std::vector<uint8_t> gathered_;  // the output into memory, while it is written
  bool gathering_ = false;
  bool outgrewBuffer_ = false;

  std::FILE* stream_ = nullptr;
  EarlierBytes* earlier_ = nullptr;  // of the append in progress
  AppendTurn turn_;              // held with the lock (Windows: instead of it)
  std::FILE* target_ = nullptr;  // the file the output replaces, when there is one
  std::string place_;            // its path, links followed; the output's free name otherwise
  std::string temporary_;        // the new file's name beside it (empty while it has none)
  bool nameless_ = false;        // the new file has no name until it is complete
  bool inPlace_ = false;         // the target has no name: stream_ is the target itself
  long inPlaceStart_ = 0;        // its length before the append
  bool created_ = false;         // the stream created the target
  bool locked_ = false;
  bool failed_ = false;
  int lastErrno_ = 0;
  uint64_t written_ = 0;    // bytes written since Open
  uint64_t writtenBack_ = 0;  // of which the system was asked to begin writing back
  // Begun in pieces of this size: large enough to cost a flush and a system call only now
  // and then, small enough that the disk starts while the output is still formatted
  // (the final flush of a 1920 x 1080 JPEG's output took 1.8 ms after pieces of 4 MiB,
  // 0.9 ms after pieces of 1 MiB).
  static constexpr uint64_t WriteBackBytes = 1024 * 1024;
};

}  // namespace zad
