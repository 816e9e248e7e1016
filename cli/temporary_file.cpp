/*
 * Makes an empty file under a unique name and unlinks it on destruction; KeepStandardInput calls
 * Create, reopens that path for writing and lets CopyStream fill it from stdin.
 */
#include "cli/temporary_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace zad::cli {

TemporaryFile::~TemporaryFile() {
  // An empty path means Create never succeeded, so there is nothing to remove.
  if (!path_.empty()) ::unlink(path_.c_str());
}

bool TemporaryFile::Create(std::string& error) {
  std::error_code failed;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(failed);
  if (failed) {
    error = "no temporary folder: " + failed.message();
    return false;
  }
  std::string pattern = (folder / "zadsplash-XXXXXX").string();
  // mkstemp writes the chosen name over the six X's, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int descriptor = ::mkstemp(name.data());
  if (descriptor < 0) {
    error = "cannot make a temporary file in " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  ::close(descriptor);
  // Set only on success, so the destructor never unlinks a name that was not created.
  path_ = name.data();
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
  // fread returns 0 both at the end and on failure; ferror tells them apart.
  if (std::ferror(from) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool KeepStandardInput(TemporaryFile& file, std::string& error) {
  if (!file.Create(error)) return false;
  std::FILE* kept = std::fopen(file.Path().c_str(), "wb");
  if (kept == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool copied = CopyStream(stdin, kept, error);
  // fclose flushes buffered bytes, so a full disk may show only here.
  const bool closed = std::fclose(kept) == 0;
  if (copied && !closed) error = std::strerror(errno);
  return copied && closed;
}

}  // namespace zad::cli
