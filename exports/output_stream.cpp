#include "exports/output_stream.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

namespace zad {
namespace {

// Names tried for the new file before the folder counts as taking none: a random name
// is taken only by a file that is left from a crash or planted there.
constexpr int NewFileAttempts = 8;
// Characters of the output's name that the new file's name repeats, so that a file
// left behind by a crash tells which output it was; the rest is "." and a random part.
constexpr size_t NameCharactersKept = 64;
// Times a path may come to name another file between its open and its lock (another
// append put its file in place meanwhile) before the output counts as unusable; each
// time another writer has finished.
constexpr int TargetAttempts = 1000;

// A free name beside target: ".NAME.RANDOM.tmp".
std::string NameBeside(const std::string& target) {
  const std::string folder = FolderPrefix(target);
  return UniqueFileName(folder + "." + target.substr(folder.size(), NameCharactersKept) + ".", ".tmp");
}

// A new file beside target, with a name of its own: ".NAME.RANDOM.tmp".
std::FILE* CreateBeside(const std::string& target, std::string& created) {
  for (int attempt = 0; attempt < NewFileAttempts; ++attempt) {
    created = NameBeside(target);
    // Deleted with its handle until it is put in place: nothing that ends the process
    // leaves it behind.
    if (std::FILE* stream = CreateNewFileRemovedUnlessKept(created)) return stream;
  }
  created.clear();
  return nullptr;
}

// The length of an open file; -1 when it cannot be told.
long LengthOf(std::FILE* stream) {
  if (std::fseek(stream, 0, SEEK_END) != 0) return -1;
  return std::ftell(stream);
}

}  // namespace

OutputStream::~OutputStream() { Discard(); }

void OutputStream::Fail() {
  if (!failed_) lastErrno_ = errno;
  failed_ = true;
}

void OutputStream::UseMemory(const MemoryTarget* target) {
  Discard();
  memory_ = target;
}

bool OutputStream::Open(const char* path, Mode mode, EarlierBytes* earlier) {
  Discard();
  failed_ = false;
  lastErrno_ = 0;
  written_ = 0;
  writtenBack_ = 0;
  outgrewBuffer_ = false;
  if (memory_ != nullptr) {
    // A text output is appended to what a file holds: a buffer has nothing to append to.
    gathering_ = mode == ReplaceBinary;
    return gathering_;
  }
  earlier_ = mode == AppendText ? earlier : nullptr;
  if (path == nullptr || path[0] == 0) return false;
  for (int attempt = 0; attempt < TargetAttempts; ++attempt) {
    switch (OpenTarget(path, mode)) {
      case Target::Opened:
        if (StartNewFile(mode)) return true;
        if (lastErrno_ == 0) lastErrno_ = errno;
        Discard();
        return false;
      case Target::Moved:
        continue;
      case Target::Refused:
        lastErrno_ = errno;
        return false;
    }
  }
  return false;
}

OutputStream::Target OutputStream::OpenTarget(const char* path, Mode mode) {
  ReleaseTarget(true);
  if (mode == AppendText && !turn_.Take(path)) return Target::Refused;
  switch (KindOfPath(path)) {
    case PathKind::Regular:
      // Opened for writing too: a file that could not be written in place is not
      // replaced either.
      target_ = OpenRegularFile(path, "r+b");
      if (target_ == nullptr) return errno == ENOENT ? Target::Moved : Target::Refused;
      break;
    case PathKind::Missing:
      if (mode == ReplaceBinary && !IsSymbolicLink(path)) {
        place_ = path;  // the new file takes the free name
        return Target::Opened;
      }
      // An append locks a file of its own, so that appends starting together take
      // turns; a link to a free name gets its file where the link leads.
      target_ = CreateThroughPath(path, !IsSymbolicLink(path));
      if (target_ == nullptr) return errno == EEXIST ? Target::Moved : Target::Refused;
      created_ = true;
      break;
    default:
      return Target::Refused;
  }
  if (mode == AppendText) {
    if (!LockExclusively(target_)) return Target::Refused;
    locked_ = true;
  }
  // The file may have been replaced since it was opened, by another append while this
  // one waited for the lock.
  if (!StillNamedBy(path, target_)) return Target::Moved;
  // Still reached by path but without a name: path is the path of a descriptor.
  if (IsNameless(target_)) {
    inPlace_ = true;
    return Target::Opened;
  }
  place_ = PlaceOfOpenedFile(path, target_);
  return place_.empty() ? Target::Refused : Target::Opened;
}

bool OutputStream::StartNewFile(Mode mode) {
  if (inPlace_) {
    // No name, so no reader but the descriptor's owner: the file itself is written.
    stream_ = target_;
    target_ = nullptr;
    if (mode == ReplaceBinary) {
      inPlaceStart_ = 0;
      return std::fflush(stream_) == 0 && TruncateFile(stream_, 0) && std::fseek(stream_, 0, SEEK_SET) == 0;
    }
    inPlaceStart_ = LengthOf(stream_);
    return inPlaceStart_ >= 0 && ShowEarlierBytes();
  }
  const std::string folder = FolderPrefix(place_);
  stream_ = CreateNamelessFile(folder);
  nameless_ = stream_ != nullptr;
  if (!nameless_) stream_ = CreateBeside(place_, temporary_);
  if (stream_ == nullptr) return false;
  if (target_ == nullptr) return true;
  if (!CopyPermissions(target_, stream_)) return false;
  return mode != AppendText || CopyEarlierBytes();
}

bool OutputStream::CopyEarlierBytes() {
  if (std::fseek(target_, 0, SEEK_SET) != 0) return false;
  char buffer[64 * 1024];
  size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, target_)) > 0) {
    if (!Write(buffer, count)) return false;
    if (earlier_ != nullptr) earlier_->Take(buffer, count);
  }
  return std::ferror(target_) == 0;
}

bool OutputStream::ShowEarlierBytes() {
  if (earlier_ == nullptr || inPlaceStart_ == 0) return true;
  if (std::fseek(stream_, 0, SEEK_SET) != 0) return false;
  char buffer[64 * 1024];
  long left = inPlaceStart_;
  while (left > 0) {
    const size_t count = std::fread(buffer, 1, std::min<size_t>(sizeof buffer, static_cast<size_t>(left)), stream_);
    if (count == 0) return false;
    earlier_->Take(buffer, count);
    left -= static_cast<long>(count);
  }
  // The append goes on at the end (a read is followed by a seek before any write).
  return std::fseek(stream_, 0, SEEK_END) == 0;
}

bool OutputStream::Gather(const void* bytes, size_t count) {
  if (failed_) return false;
  try {
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    gathered_.insert(gathered_.end(), from, from + count);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    Fail();
  }
  return !failed_;
}

bool OutputStream::Deliver() {
  gathering_ = false;
  const size_t size = gathered_.size();
  const bool fits = !failed_ && size <= memory_->capacity;
  if (fits && size > 0) std::memcpy(memory_->buffer, gathered_.data(), size);
  outgrewBuffer_ = !failed_ && !fits;
  if (memory_->written != nullptr) *memory_->written = failed_ ? 0 : size;
  std::vector<uint8_t>().swap(gathered_);  // no memory kept between conversions
  return fits;
}

bool OutputStream::Write(const void* bytes, size_t count) {
  if (gathering_) return count == 0 ? !failed_ : Gather(bytes, count);
  if (!stream_) return false;
  if (count == 0) return !failed_;
  if (!failed_ && std::fwrite(bytes, 1, count, stream_) != count) Fail();
  written_ += count;
  if (!failed_ && written_ - writtenBack_ >= WriteBackBytes) {
    // The new file's bytes start where an in-place append's earlier text ends.
    const uint64_t start = inPlace_ && inPlaceStart_ > 0 ? static_cast<uint64_t>(inPlaceStart_) : 0;
    StartWriteBack(stream_, start + writtenBack_, written_ - writtenBack_);
    writtenBack_ = written_;
  }
  return !failed_;
}

bool OutputStream::Rewrite(uint64_t offset, const void* bytes, size_t count) {
  if (gathering_) {
    if (failed_ || offset + count > gathered_.size()) return false;
    std::memcpy(gathered_.data() + offset, bytes, count);
    return true;
  }
  if (!stream_ || failed_) return false;
  const uint64_t start = inPlace_ && inPlaceStart_ > 0 ? static_cast<uint64_t>(inPlaceStart_) : 0;
  if (offset + count > written_ || start + offset > static_cast<uint64_t>(LONG_MAX)) return false;
  const bool rewritten = std::fseek(stream_, static_cast<long>(start + offset), SEEK_SET) == 0 &&
                         std::fwrite(bytes, 1, count, stream_) == count && std::fseek(stream_, 0, SEEK_END) == 0;
  if (!rewritten) Fail();
  return rewritten;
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

bool OutputStream::PutInPlace() {
  if (inPlace_) {
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    return closed;
  }
  // A binary output replaces the file without holding it (a file created through a link
  // is kept, to be removed again if the step fails); on Windows no file that is open can
  // be moved over, and the turn keeps other appends out instead of the lock.
  if (target_ != nullptr && (!OpenFilesCanBeReplaced || (!locked_ && !created_))) {
    std::fclose(target_);
    target_ = nullptr;
  }
  // From the naming of the new file to its place, nothing may cut the step: a signal
  // that ends the process would leave the named file behind.
  const SignalsHeldBack held;
  bool placed = !nameless_;
  if (nameless_) {
    for (int attempt = 0; attempt < NewFileAttempts && !placed; ++attempt) {
      temporary_ = NameBeside(place_);
      placed = NameFile(stream_, temporary_);
      if (!placed && errno != EEXIST) break;
    }
    if (!placed) temporary_.clear();
  } else {
    placed = KeepFileWhenClosed(stream_);
  }
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  placed = placed && closed && MoveIntoPlace(temporary_, place_);
  if (!placed && !temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
  return placed;
}

bool OutputStream::Close() {
  if (gathering_) return Deliver();
  if (!stream_) return false;
  const bool flushed = !failed_ && FlushToDisk(stream_);
  if (!flushed) Fail();
  bool done = false;
  if (flushed) {
    done = PutInPlace();
    if (!done) Fail();
  }
  if (!done) {
    Discard();
    return false;
  }
  ReleaseTarget(true);
  earlier_ = nullptr;
  return true;
}

void OutputStream::Discard() {
  const int saved = errno;
  earlier_ = nullptr;
  gathering_ = false;
  std::vector<uint8_t>().swap(gathered_);
  if (inPlace_ && stream_ != nullptr) {
    // The earlier length again: what the append wrote goes.
    std::fflush(stream_);
    if (inPlaceStart_ >= 0) TruncateFile(stream_, inPlaceStart_);
  }
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
  nameless_ = false;
  inPlace_ = false;
  ReleaseTarget(false);
  errno = saved;
}

void OutputStream::ReleaseTarget(bool keep) {
  // A file that this stream created for its append and never filled goes again, while
  // the lock (or the turn) still keeps other appends out.
  if (!keep && created_ && !place_.empty()) {
    if (target_ == nullptr) {
      RemoveIfEmpty(place_);
    } else if (LengthOf(target_) == 0) {
      std::remove(place_.c_str());
    }
  }
  if (target_ != nullptr) {
    std::fclose(target_);
    target_ = nullptr;
  }
  turn_.Release();
  place_.clear();
  created_ = false;
  locked_ = false;
}

}  // namespace zad
