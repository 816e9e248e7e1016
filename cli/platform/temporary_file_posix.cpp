// The program's temporary files on POSIX systems: without a name, reached by the
// library through the path of their descriptor (cli/temporary_file.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "cli/signal_cleanup.h"
#include "cli/temporary_file.h"
#include "io/file_system.h"

namespace zad::cli {
namespace {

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

const char TemporaryFolderVariable[] = "TMPDIR";

std::string TemporaryFolder() {
  const char* variable = std::getenv("TMPDIR");
  return variable != nullptr && variable[0] != 0 ? variable : "/tmp";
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

// The library writes a file without a name in place (io/file_system.h, IsNameless): the
// same file serves both ways.
bool TemporaryFile::CreateForOutput(std::string& error) { return Create(error); }

}  // namespace zad::cli
