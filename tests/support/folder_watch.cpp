/*
 * Lets a test see which entries were created in a folder, even ones deleted since, and point
 * TMPDIR elsewhere for a while. A FolderWatch listens from its construction on, so it must exist
 * before the work it observes; Created then drains the queued events. TemporaryFolderSetting
 * changes the environment of the whole process, and its destructor puts the former state back.
 */
#include "support/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace zadtest {

FolderWatch::FolderWatch(const std::string& folder) : watcher_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (watcher_ < 0 || inotify_add_watch(watcher_, folder.c_str(), IN_CREATE) < 0) {
    throw std::runtime_error("cannot watch " + folder);
  }
}

FolderWatch::~FolderWatch() {
  if (watcher_ >= 0) close(watcher_);
}

std::vector<std::string> FolderWatch::Created() {
  std::vector<std::string> names;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    // The descriptor is non-blocking, so an empty queue fails the read and ends the loop; events
    // read here do not come back in the next call.
    const ssize_t got = read(watcher_, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_CREATE) != 0 && event->len > 0) names.emplace_back(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return names;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TemporaryFolderSetting::TemporaryFolderSetting(const std::string& folder) {
  if (const char* previous = std::getenv("TMPDIR")) {
    had_ = true;
    // Kept for the destructor because setenv may overwrite the text getenv returned; had_ tells an
    // unset variable from an empty one.
    previous_ = previous;
  }
  setenv("TMPDIR", folder.c_str(), 1);
}

TemporaryFolderSetting::~TemporaryFolderSetting() {
  if (had_) {
    setenv("TMPDIR", previous_.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace zadtest
