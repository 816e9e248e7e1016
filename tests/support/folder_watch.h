// What happens in a folder while a test runs: the names of the files created in it (also
// of those removed again at once, as private temporary files are), and what it holds.
#pragma once

#include <string>
#include <vector>

namespace zadtest {

class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // The names created in the folder since the watch began or since the last call, in
  // order; a name created twice is listed twice.
  std::vector<std::string> Created();

 private:
  int watcher_ = -1;
};

// The names in a folder, sorted; empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

// Points TMPDIR at a folder for the object's life.
class TemporaryFolderSetting {
 public:
  explicit TemporaryFolderSetting(const std::string& folder);
  ~TemporaryFolderSetting();
  TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
  TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

 private:
  bool had_ = false;
  std::string previous_;
};

}  // namespace zadtest
