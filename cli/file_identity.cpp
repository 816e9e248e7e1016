#include "cli/file_identity.h"

#include <sys/stat.h>

#include <filesystem>

namespace zad::cli {

bool SameFile(const std::string& first, const std::string& second) {
  struct stat a {};
  struct stat b {};
  const bool firstExists = ::stat(first.c_str(), &a) == 0;
  const bool secondExists = ::stat(second.c_str(), &b) == 0;
  if (firstExists && secondExists) return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  if (firstExists || secondExists) return false;
  // Neither exists yet: the same place once the existing part of each path is resolved.
  std::error_code failed;
  const std::filesystem::path firstPlace = std::filesystem::weakly_canonical(first, failed);
  if (failed) return first == second;
  const std::filesystem::path secondPlace = std::filesystem::weakly_canonical(second, failed);
  if (failed) return first == second;
  return firstPlace == secondPlace;
}

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace zad::cli
