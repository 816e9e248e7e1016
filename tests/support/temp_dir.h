// A temporary folder that lives as long as the object, and small file helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zadtest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // The path of name inside the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Makes a folder the process's current directory for the object's life (for tests that
// check what lands in the current directory, or that it stays empty).
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& path);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::string previous_;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
// The file's bytes as text (empty when it cannot be read).
std::string ReadText(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);

}  // namespace zadtest
