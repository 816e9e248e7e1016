#include "cli/file_identity.h"

#include <sys/stat.h>

#include <filesystem>

namespace zad::cli {

std::string FileKey(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    return "file " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
  }
  // Not there yet: the place it will have once the existing part of the path is resolved.
  std::error_code failed;
  const std::filesystem::path place = std::filesystem::weakly_canonical(path, failed);
  return "path " + (failed ? path : place.string());
}

bool SameFile(const std::string& first, const std::string& second) { return FileKey(first) == FileKey(second); }

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsStreamFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

}  // namespace zad::cli
