#include "exports/output_stream.h"

#include "io/file_system.h"

namespace zad {
namespace {

// Names tried for the new file before the folder counts as taking none: a random name
// is taken only by a file that is left from a crash or planted there.
constexpr int NewFileAttempts = 8;
// Characters of the output's name that the new file's name repeats, so that a file
// left behind by a crash tells which output it was; the rest is "." and a random part.
constexpr size_t NameCharactersKept = 64;

// A new file beside target, with a name of its own: ".NAME.RANDOM.tmp".
std::FILE* CreateBeside(const std::string& target, std::string& created) {
  const std::string folder = FolderPrefix(target);
  const std::string prefix = folder + "." + target.substr(folder.size(), NameCharactersKept) + ".";
  for (int attempt = 0; attempt < NewFileAttempts; ++attempt) {
    created = UniqueFileName(prefix, ".tmp");
    if (std::FILE* stream = CreateNewFile(created)) return stream;
  }
  created.clear();
  return nullptr;
}

}  // namespace

OutputStream::~OutputStream() { Discard(); }

bool OutputStream::Open(const char* path, Mode mode) {
  Discard();
  failed_ = false;
  if (path == nullptr || path[0] == 0) return false;
  target_ = FollowLinks(path);
  if (target_.empty()) return false;
  std::FILE* existing = nullptr;
  switch (KindOfPath(target_.c_str())) {
    case PathKind::Missing:
      break;
    case PathKind::Regular:
      // Opened for writing too: a file that could not be written in place is not
      // replaced either.
      existing = OpenRegularFile(target_.c_str(), "r+b");
      if (existing == nullptr) return false;
      break;
    default:
      return false;
  }
  stream_ = CreateBeside(target_, temporary_);
  const bool started = stream_ != nullptr && (existing == nullptr || StartFrom(existing, mode));
  if (existing != nullptr) std::fclose(existing);
  if (!started) Discard();
  return started;
}

bool OutputStream::StartFrom(std::FILE* existing, Mode mode) {
  if (!CopyPermissions(existing, stream_)) return false;
  if (mode != AppendText) return true;
  char buffer[64 * 1024];
  size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, existing)) > 0) {
    if (!Write(buffer, count)) return false;
  }
  return std::ferror(existing) == 0;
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
  const bool flushed = !failed_ && FlushToDisk(stream_);
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  const bool replaced = flushed && closed && MoveIntoPlace(temporary_, target_);
  if (!replaced) std::remove(temporary_.c_str());
  temporary_.clear();
  return replaced;
}

void OutputStream::Discard() {
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
}

}  // namespace zad
