// The program's temporary files on Windows (cli/temporary_file.h): the kept input is
// deleted by the system when its last handle closes; the library's output goes to a
// file of a unique name that the console's handler removes if Ctrl-C comes first.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "cli/signal_cleanup.h"
#include "cli/temporary_file.h"
#include "io/file_system.h"

namespace zad::cli {
namespace {

// Names taken by other files are skipped; after this many in a row the folder is not
// one to trust.
constexpr int NameAttempts = 64;

// The C run-time's errno for the system's error of a failed creation, so that
// TemporaryFolderReason words it as on every platform.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EIO;
  }
}

// Creates a file of a new name in folder with the given access, sharing and flags:
// CREATE_NEW never opens what exists. The handle, or INVALID_HANDLE_VALUE with errno set.
HANDLE CreateUnique(const std::string& folder, DWORD access, DWORD sharing, DWORD flags, std::string& path) {
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    path = folder + "\\" + UniqueFileName("zadsplash-", ".tmp");
    const HANDLE handle = CreateFileA(path.c_str(), access, sharing, nullptr, CREATE_NEW, flags, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      errno = ErrnoOf(error);
      return INVALID_HANDLE_VALUE;
    }
  }
  errno = EEXIST;
  return INVALID_HANDLE_VALUE;
}

}  // namespace

const char TemporaryFolderVariable[] = "TMP";

std::string TemporaryFolder() {
  char folder[MAX_PATH + 1];
  const DWORD length = GetTempPathA(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return ".";
  std::string path(folder, length);
  // Without the final backslash, unless it is a drive's root ("C:\").
  if (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

TemporaryFile::~TemporaryFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (named_) {
    DeleteFileA(path_.c_str());
    ForgetOnSignal(path_);
  }
}

bool TemporaryFile::Create(std::string& error) {
  folder_ = TemporaryFolder();
  // Shared every way, so that the library's own opens (read, write and delete sharing)
  // reach it by its path while it is held here; deleted by the system with its last
  // handle, however the program ends. The console's handler then ends the program on
  // Ctrl-C as with the other files, with STATUS_CONTROL_C_EXIT.
  const CleanupHeldBack held;
  const HANDLE handle = CreateUnique(folder_, GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, path_);
  if (handle == INVALID_HANDLE_VALUE) {
    error = TemporaryFolderReason(folder_, errno);
    path_.clear();
    return false;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
  } else {
    stream_ = _fdopen(descriptor, "w+b");
    if (stream_ == nullptr) _close(descriptor);
  }
  if (stream_ == nullptr) {
    error = TemporaryFolderReason(folder_, errno);
    return false;
  }
  return true;
}

// The library writes its output into a new file and moves that over the one it is for,
// which Windows refuses while the file is open: this one is made, closed and left to
// the library by its name, and removed when the object goes or a signal comes.
bool TemporaryFile::CreateForOutput(std::string& error) {
  folder_ = TemporaryFolder();
  const CleanupHeldBack held;
  const HANDLE handle = CreateUnique(folder_, GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL, path_);
  if (handle == INVALID_HANDLE_VALUE) {
    error = TemporaryFolderReason(folder_, errno);
    path_.clear();
    return false;
  }
  CloseHandle(handle);
  named_ = true;
  if (!RemoveOnSignal(path_)) {
    error = "internal error: too many temporary files";
    return false;
  }
  return true;
}

}  // namespace zad::cli
