// Whether two paths name one file: the same device and inode when both exist (on
// Windows the volume's serial number and the file's index on it), so that a hard link,
// a symbolic link or "./" in front cannot hide it; the same resolved path when neither
// exists yet (on Windows in one letter case, as its file systems compare names). The
// platform's part is cli/platform/file_identity_*.cpp.
#pragma once

#include <string>

namespace zad::cli {

// What SameFile compares: two paths name one file exactly when their keys are equal.
std::string FileKey(const std::string& path);

inline bool SameFile(const std::string& first, const std::string& second) { return FileKey(first) == FileKey(second); }

// Whether path names an existing regular file; a missing path, a folder, a pipe or a
// device is not one.
bool IsRegularFile(const std::string& path);

// Whether path names an existing file that is neither a regular file nor a folder: a
// pipe, a device or a socket, which can be written once but not read back.
bool IsStreamFile(const std::string& path);

}  // namespace zad::cli
