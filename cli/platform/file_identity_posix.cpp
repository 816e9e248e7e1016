#include "cli/file_identity.h"

#include <sys/stat.h>

#include <filesystem>

namespace zad::cli {

std::string FileKey(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    return "file " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
  }
  // Not there yet: the place it will have once the existing part of the path is resolved,
  // from the current folder (a relative path's existing part may be none of it: "out.c"
  // and "./out.c" must come to one place).
  std::error_code failed;
  std::filesystem::path place = std::filesystem::absolute(path, failed);
  if (!failed) place = std::filesystem::weakly_canonical(place, failed);
  return "path " + (failed ? path : place.string());
}

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsStreamFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

}  // namespace zad::cli
