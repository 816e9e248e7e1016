#include "cli/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/signal_cleanup.h"
#include "convert/image_type.h"
#include "io/file_system.h"
#include "io/image_file.h"

namespace zad::cli {
namespace {

bool FullDisk(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// A new file in folder without a name, or with its name removed at once; -1 when none
// can be made (errno says why).
int CreateUnnamed(const std::string& folder) {
#if defined(O_TMPFILE)
  const int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Without support for such files in the folder's file system, a named one.
  if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return unnamed;
#endif
  std::string pattern = folder + "/zadsplash-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // Between the making and the removing of the name no signal may end the program.
  const SignalsHeldBack held;
  const int descriptor = mkostemp(name.data(), O_CLOEXEC);
  if (descriptor >= 0) unlink(name.data());
  return descriptor;
}

// The path by which another open reaches the file of descriptor, when the system has one.
std::string DescriptorPath(int descriptor) {
  const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
  struct stat through {};
  struct stat held {};
  if (stat(path.c_str(), &through) != 0 || fstat(descriptor, &held) != 0 || through.st_dev != held.st_dev ||
      through.st_ino != held.st_ino) {
    return "";
  }
  return path;
}

}  // namespace

std::string TemporaryFolder() {
  const char* variable = std::getenv("TMPDIR");
  return variable != nullptr && variable[0] != 0 ? variable : "/tmp";
}

std::string TemporaryFolderReason(const std::string& folder, int error) {
  const std::string named = "the temporary folder " + folder + " (TMPDIR)";
  if (FullDisk(error)) return named + " is full: no space left on the device";
  if (error == ENOENT || error == ENOTDIR) return named + " does not exist";
  if (error == EACCES || error == EPERM || error == EROFS) return named + " takes no new file: " + std::strerror(error);
  return named + ": " + std::strerror(error);
}

TemporaryFile::~TemporaryFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (named_) {
    unlink(path_.c_str());
    ForgetOnSignal(path_);
  }
}

bool TemporaryFile::Create(std::string& error) {
  folder_ = TemporaryFolder();
  const int descriptor = CreateUnnamed(folder_);
  if (descriptor < 0) {
    error = TemporaryFolderReason(folder_, errno);
    return false;
  }
  path_ = DescriptorPath(descriptor);
  if (path_.empty()) {
    // No path to the descriptor: a file with a name after all, removed on a signal.
    close(descriptor);
    std::string pattern = folder_ + "/zadsplash-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const SignalsHeldBack held;
    const int named = mkostemp(name.data(), O_CLOEXEC);
    if (named < 0) {
      error = TemporaryFolderReason(folder_, errno);
      return false;
    }
    path_ = name.data();
    named_ = true;
    if (!RemoveOnSignal(path_)) {
      close(named);
      error = "internal error: too many temporary files";
      return false;
    }
    stream_ = fdopen(named, "w+b");
    if (stream_ == nullptr) close(named);
  } else {
    stream_ = fdopen(descriptor, "w+b");
    if (stream_ == nullptr) close(descriptor);
  }
  if (stream_ == nullptr) {
    error = TemporaryFolderReason(folder_, errno);
    return false;
  }
  return true;
}

bool CopyStream(std::FILE* from, std::FILE* to, std::string& error) {
  char buffer[64 * 1024];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, from)) > 0) {
    if (std::fwrite(buffer, 1, got, to) != got) {
      error = std::strerror(errno);
      return false;
    }
  }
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
  // The first bytes tell the type (as many as the library's rule reads); nothing more is
  // read before they are judged.
  char head[ImageTypeHeadBytes];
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

  uint64_t kept = have;
  char buffer[64 * 1024];
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    kept += got;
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
  if (std::fflush(file.Stream()) != 0) {
    error = "cannot be kept: " + TemporaryFolderReason(file.Folder(), errno);
    return false;
  }
  return true;
}

}  // namespace zad::cli
