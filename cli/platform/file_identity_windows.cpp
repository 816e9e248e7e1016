#include <windows.h>

#include <string>

#include "cli/file_identity.h"

namespace zad::cli {
namespace {

// The full path of path, as the system resolves it against the current folder and
// drive, "." and ".." and either separator; path itself when it cannot be resolved.
std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return length == 0 || length >= MAX_PATH ? path : std::string(full, length);
}

// Devices (NUL, CON, COM1, ...) and named pipes: the system's names for them resolve
// into its device namespace, "\\.\NUL", "\\.\pipe\NAME". They are never opened here:
// opening a pipe takes one of its server's instances.
bool IsDeviceName(const std::string& path) { return FullPath(path).compare(0, 4, "\\\\.\\") == 0; }

// What the system knows of the file path names, when it can be opened for its
// attributes: a disk file or folder (FILE_TYPE_DISK) with its volume and index.
struct FileFacts {
  DWORD type = FILE_TYPE_UNKNOWN;
  BY_HANDLE_FILE_INFORMATION information{};
};

bool ReadFacts(const std::string& path, FileFacts& facts) {
  if (IsDeviceName(path)) return false;
  // Backup semantics open folders too; no access beyond the attributes, every sharing,
  // so that no other opener is disturbed.
  const HANDLE handle = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  facts.type = GetFileType(handle);
  const bool read = facts.type != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &facts.information) != 0;
  CloseHandle(handle);
  return read;
}

bool IsFolder(const FileFacts& facts) { return (facts.information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Windows compares file names without their letter case, and either separator.
std::string OneCase(std::string path) {
  for (char& c : path) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

std::string FileKey(const std::string& path) {
  FileFacts facts;
  if (ReadFacts(path, facts) && facts.type == FILE_TYPE_DISK) {
    const BY_HANDLE_FILE_INFORMATION& information = facts.information;
    return "file " + std::to_string(information.dwVolumeSerialNumber) + ":" +
           std::to_string(information.nFileIndexHigh) + ":" + std::to_string(information.nFileIndexLow);
  }
  // A device, or not there yet: the place the name resolves to.
  return "path " + OneCase(FullPath(path));
}

bool IsRegularFile(const std::string& path) {
  FileFacts facts;
  return ReadFacts(path, facts) && facts.type == FILE_TYPE_DISK && !IsFolder(facts);
}

bool IsStreamFile(const std::string& path) {
  FileFacts facts;
  return IsDeviceName(path) || (ReadFacts(path, facts) && facts.type != FILE_TYPE_DISK);
}

}  // namespace zad::cli
