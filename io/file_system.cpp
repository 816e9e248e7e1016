#include "io/file_system.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/random.h>
#endif

#include <climits>
#endif

namespace zad {
namespace {

// The access a C open mode asks for: its first letter and whether it has a "+".
struct OpenAccess {
  bool read;
  bool write;
  bool create;    // "w" and "a": a missing file is created
  bool truncate;  // "w"
  bool append;    // "a"
  bool binary;
};

OpenAccess AccessOfMode(const char* mode) {
  const bool update = std::strchr(mode, '+') != nullptr;
  OpenAccess access{};
  access.read = mode[0] == 'r' || update;
  access.write = mode[0] != 'r' || update;
  access.create = mode[0] == 'w' || mode[0] == 'a';
  access.truncate = mode[0] == 'w';
  access.append = mode[0] == 'a';
  access.binary = std::strchr(mode, 'b') != nullptr;
  return access;
}

// Names made by this process so far: with the process id, a name of its own.
std::atomic<uint32_t> namesMade{0};

// A number others cannot guess, so that a name cannot be taken in advance. On Linux
// straight from the kernel: a std::random_device costs tens of microseconds to set up
// on a virtual machine (it asks the processor what it offers), more than the rest of
// a small conversion's naming and opening together.
uint64_t Unpredictable() {
  uint64_t value = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#if defined(__linux__)
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return value ^ bits;
#endif
  try {
    std::random_device device;
    value ^= (uint64_t{device()} << 32) ^ device();
  } catch (...) {
    // No source of randomness: the clock alone; the exclusive creation still holds.
  }
  return value;
}

}  // namespace

std::string UniqueFileName(const std::string& prefix, const std::string& suffix) {
#if defined(_WIN32)
  const unsigned long process = GetCurrentProcessId();
#else
  const unsigned long process = static_cast<unsigned long>(getpid());
#endif
  static const char Hex[] = "0123456789abcdef";
  std::string name = prefix + std::to_string(process) + "-" + std::to_string(++namesMade) + "-";
  const uint64_t random = Unpredictable();
  for (int shift = 60; shift >= 0; shift -= 4) name += Hex[(random >> shift) & 0xF];
  return name + suffix;
}

std::string FolderPrefix(const std::string& path) {
#if defined(_WIN32)
  const size_t end = path.find_last_of("/\\:");
#else
  const size_t end = path.rfind('/');
#endif
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

#if defined(_WIN32)

PathKind KindOfPath(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing : PathKind::Unreachable;
  }
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::Other : PathKind::Regular;
}

namespace {

// The errno that the C run-time's open would have left for a failure of the system's,
// so that callers read one reason on every platform.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EINVAL;
  }
}

// The C stream over a handle of a disk file; the handle is closed when there is none.
std::FILE* StreamOverHandle(HANDLE handle, const OpenAccess& access, const char* mode) {
  int flags = access.binary ? _O_BINARY : _O_TEXT;
  if (!access.write) flags |= _O_RDONLY;
  if (access.append) flags |= _O_APPEND;
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (descriptor < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* stream = _fdopen(descriptor, mode);
  if (stream == nullptr) _close(descriptor);
  return stream;
}

}  // namespace

std::FILE* OpenRegularFile(const char* path, const char* mode) {
  if (KindOfPath(path) == PathKind::Other) return nullptr;
  const OpenAccess access = AccessOfMode(mode);
  const DWORD desired = (access.read ? GENERIC_READ : 0) | (access.write ? GENERIC_WRITE : 0);
  const DWORD disposition = access.truncate ? CREATE_ALWAYS : access.create ? OPEN_ALWAYS : OPEN_EXISTING;
  // Shared as the C run-time shares its files: other openers are not locked out.
  const HANDLE handle = CreateFileA(path, desired, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return nullptr;
  }
  // Devices (CON, NUL, COM1) and pipes open like files; only a disk file is kept.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return nullptr;
  }
  return StreamOverHandle(handle, access, mode);
}

std::FILE* CreateNewFile(const std::string& path) {
  const HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return StreamOverHandle(handle, AccessOfMode("wb"), "wb");
}

bool FlushToDisk(std::FILE* stream) { return std::fflush(stream) == 0 && _commit(_fileno(stream)) == 0; }

std::string FollowLinks(const std::string& path) { return path; }

bool CopyPermissions(std::FILE* /*from*/, std::FILE* /*to*/) { return true; }

bool MoveIntoPlace(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

#else  // POSIX

PathKind KindOfPath(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0) return errno == ENOENT ? PathKind::Missing : PathKind::Unreachable;
  return S_ISREG(status.st_mode) ? PathKind::Regular : PathKind::Other;
}

std::FILE* OpenRegularFile(const char* path, const char* mode) {
  // Examined before the open, so that no device is ever opened (opening some has effects).
  if (KindOfPath(path) == PathKind::Other) return nullptr;
  const OpenAccess access = AccessOfMode(mode);
  int flags = access.read && access.write ? O_RDWR : access.write ? O_WRONLY : O_RDONLY;
  if (access.create) flags |= O_CREAT;
  if (access.truncate) flags |= O_TRUNC;
  if (access.append) flags |= O_APPEND;
  // Without waiting, in case a FIFO took the name since: its open then returns at once,
  // and the check of what was opened refuses it.
  const int descriptor = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  struct stat status;
  std::FILE* stream = nullptr;
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0) {
    stream = fdopen(descriptor, mode);
  }
  if (stream == nullptr) close(descriptor);
  return stream;
}

std::FILE* CreateNewFile(const std::string& path) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  std::FILE* stream = fdopen(descriptor, "wb");
  if (stream == nullptr) close(descriptor);
  return stream;
}

bool FlushToDisk(std::FILE* stream) { return std::fflush(stream) == 0 && fsync(fileno(stream)) == 0; }

std::string FollowLinks(const std::string& path) {
  // As many links as the system itself follows before it gives up on a loop.
  constexpr int LinkLimit = 40;
  std::string current = path;
  for (int hop = 0; hop < LinkLimit; ++hop) {
    struct stat status;
    if (lstat(current.c_str(), &status) != 0) return errno == ENOENT ? current : std::string();
    if (!S_ISLNK(status.st_mode)) return current;
    char target[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return std::string();
    const std::string next(target, static_cast<size_t>(length));
    // A relative target is relative to the folder of the link.
    current = next[0] == '/' ? next : FolderPrefix(current) + next;
  }
  return std::string();
}

bool CopyPermissions(std::FILE* from, std::FILE* to) {
  struct stat status;
  if (fstat(fileno(from), &status) != 0) return false;
  const int descriptor = fileno(to);
  // The owner first: a change of owner clears the set-user and set-group bits. Only a
  // privileged process may give a file away; anyone else keeps the file as its own.
  if (fchown(descriptor, status.st_uid, status.st_gid) != 0) {
    (void)!fchown(descriptor, static_cast<uid_t>(-1), status.st_gid);
  }
  return fchmod(descriptor, status.st_mode & 07777) == 0;
}

bool MoveIntoPlace(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

#endif

}  // namespace zad
