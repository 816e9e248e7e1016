// What the seed corpus writers share: the corpus folder named on the command line, files
// written into it with every failure reported, and the closing count. A writer's exit
// status is 0 when every seed was written, 1 when a folder or file could not be, 2 for
// a wrong command line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace zadfuzz {

class SeedFolder {
 public:
  // The folder is the only argument; it is created with its parents when missing.
  SeedFolder(int argc, char** argv) {
    if (argc != 2) {
      std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
      status_ = 2;
      return;
    }
    path_ = argv[1];
    if (!MakeFolder(path_)) status_ = 1;
  }

  // False after a wrong command line or a folder that cannot be made; Status() is then
  // the exit status.
  bool Ready() const { return status_ == 0; }
  int Status() const { return status_; }
  const std::string& Path() const { return path_; }

  // Writes bytes to name inside the folder (name may hold subfolders, made as needed).
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path file = std::filesystem::path(path_) / name;
    if (!MakeFolder(file.parent_path().string())) {
      status_ = 1;
      return;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "%s: cannot be written\n", file.string().c_str());
      status_ = 1;
      return;
    }
    ++written_;
  }

  // Reports how many seeds were written; the exit status.
  int Finish() const {
    std::printf("%zu seeds written to %s\n", written_, path_.c_str());
    return status_;
  }

 private:
  static bool MakeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) std::fprintf(stderr, "%s: %s\n", folder.c_str(), error.message().c_str());
    return !error;
  }

  std::string path_;
  size_t written_ = 0;
  int status_ = 0;
};

}  // namespace zadfuzz
