/*
 * Spools standard input into a temporary file that can then be opened by path, and words the
 * reasons when a step fails. KeepStandardInput creates the file, stores and flushes a short head,
 * has the judge rule on the type sniffed from it, and only then copies the rest. The head has to
 * reach the file first because the judging opens it a second time through its path. Failed writes
 * and flushes take their wording from TemporaryFolderReason, while CopyStream is a separate
 * stream-to-stream helper.
 */
#include "cli/temporary_file.h"

#include <cerrno>
#include <cstring>

#include "convert/image_type.h"
#include "exports/failure_reason.h"
#include "io/image_file.h"

namespace zad::cli {

std::string TemporaryFolderReason(const std::string& folder, int error) {
  const std::string named = "the temporary folder " + folder + " (" + TemporaryFolderVariable + ")";
  if (IsFullDiskError(error)) return named + " is full: no space left on the device";
  if (error == ENOENT || error == ENOTDIR) return named + " does not exist";
  if (error == EACCES || error == EPERM || error == EROFS) return named + " takes no new file: " + std::strerror(error);
  return named + ": " + std::strerror(error);
}

// Copying starts at the current position of from. The function does not flush to, so true means
// that the stream took the bytes, and a late write error can still show when the caller flushes or
// closes it.
bool CopyStream(std::FILE* from, std::FILE* to, std::string& error) {
  char buffer[64 * 1024];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, from)) > 0) {
    if (std::fwrite(buffer, 1, got, to) != got) {
      error = std::strerror(errno);
      return false;
    }
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  if (std::ferror(from) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

namespace {

// The type the first bytes of the kept file show, judged.
bool JudgeKeptStart(const TemporaryFile& file, const TypeJudge& judge, std::string& error) {
  ImageFile kept;
  if (!kept.Open(file.Path().c_str(), ModeRead | ModeBinary)) {
    error = "internal error: the kept input cannot be read: " + std::string(std::strerror(errno));
    return false;
  }
  return judge(SniffFileType(kept), error);
}

// Writes count bytes to the kept file; false with the reason.
bool Keep(const TemporaryFile& file, const char* bytes, size_t count, std::string& error) {
  if (std::fwrite(bytes, 1, count, file.Stream()) == count) return true;
  error = "cannot be kept: " + TemporaryFolderReason(file.Folder(), errno);
  return false;
}

}  // namespace

bool KeepStandardInput(TemporaryFile& file, const TypeJudge& judge, std::string& error) {
  if (!file.Create(error)) {
    error = "cannot be kept: " + error;
    return false;
  }
  // The first bytes tell the type; nothing more is read before they are judged. As many
  // as the library's rule reads: a WebP's "RIFF", size and "WEBP".
  char head[ImageTypeHeadBytes];
  // fread may deliver less than asked, so the loop goes on until the head is full or input ends.
  // Shorter or empty input leaves have below the buffer's size, and just those bytes are kept and
  // judged.
  size_t have = 0;
  size_t got = 0;
  while (have < sizeof head && (got = std::fread(head + have, 1, sizeof head - have, stdin)) > 0) have += got;
  if (std::ferror(stdin) != 0) {
    error = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  if (!Keep(file, head, have, error)) return false;
  if (std::fflush(file.Stream()) != 0) {
    error = "cannot be kept: " + TemporaryFolderReason(file.Folder(), errno);
    return false;
  }
  if (!JudgeKeptStart(file, judge, error)) return false;

  // The head counts towards the limit too.
  uint64_t kept = have;
  char buffer[64 * 1024];
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    kept += got;
    // Tested before the write, so the block that crosses the limit is never stored. Exactly 2^32
    // bytes pass; one more is refused, reported as 4096 MiB.
    if (kept > MaxStandardInputBytes) {
      error = "more than " + std::to_string(MaxStandardInputBytes >> 20) +
              " MiB; the library reads images of up to 4 GiB";
      return false;
    }
    if (!Keep(file, buffer, got, error)) return false;
  }
  if (std::ferror(stdin) != 0) {
    error = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  // The last bytes may still sit in the stream's buffer, so a full disk can first show here.
  if (std::fflush(file.Stream()) != 0) {
    error = "cannot be kept: " + TemporaryFolderReason(file.Folder(), errno);
    return false;
  }
  return true;
}

}  // namespace zad::cli
