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
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/random.h>
#endif

#include <climits>
#include <csignal>
#include <cstdlib>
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

namespace {

// Devices (NUL, CON, COM1, ...) and named pipes: their names resolve into the system's
// device namespace ("\\.\NUL", "\\.\pipe\NAME"). Told by the name alone: opening
// a pipe takes one of its server's instances, opening a device may have effects.
bool IsDeviceName(const char* path) {
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(path, MAX_PATH, full, nullptr);
  return length >= 4 && length < MAX_PATH && std::strncmp(full, "\\\\.\\", 4) == 0;
}

}  // namespace

PathKind KindOfPath(const char* path) {
  if (IsDeviceName(path)) return PathKind::Other;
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
  // Shared as the C run-time shares its files, and for deleting too: an output that
  // another conversion holds open and locked can then still be replaced by it.
  const HANDLE handle = CreateFileA(path, desired, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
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

std::FILE* CreateNewFileRemovedUnlessKept(const std::string& path) {
  // DELETE access, so that the file's disposition can be set and cleared again.
  const HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  FILE_DISPOSITION_INFO removed = {TRUE};
  if (SetFileInformationByHandle(handle, FileDispositionInfo, &removed, sizeof removed) == 0) {
    CloseHandle(handle);
    DeleteFileA(path.c_str());
    return nullptr;
  }
  return StreamOverHandle(handle, AccessOfMode("wb"), "wb");
}

bool KeepFileWhenClosed(std::FILE* stream) {
  FILE_DISPOSITION_INFO kept = {FALSE};
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  return handle != INVALID_HANDLE_VALUE &&
         SetFileInformationByHandle(handle, FileDispositionInfo, &kept, sizeof kept) != 0;
}

bool FlushToDisk(std::FILE* stream) { return std::fflush(stream) == 0 && _commit(_fileno(stream)) == 0; }

void StartWriteBack(std::FILE* /*stream*/, uint64_t /*offset*/, uint64_t /*count*/) {}

bool IsSymbolicLink(const char* /*path*/) { return false; }

bool TruncateFile(std::FILE* stream, long length) { return _chsize(_fileno(stream), length) == 0; }

std::FILE* CreateThroughPath(const char* path, bool exclusive) {
  const HANDLE handle =
      CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  exclusive ? CREATE_NEW : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return nullptr;
  }
  return StreamOverHandle(handle, AccessOfMode("r+b"), "r+b");
}

namespace {

HANDLE HandleOf(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

}  // namespace

bool LockExclusively(std::FILE* /*stream*/) { return true; }

const bool OpenFilesCanBeReplaced = false;

bool AppendTurn::Take(const char* path) {
  Release();
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(path, MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return false;
  // The path in full, in one letter case (names are compared without it), hashed into
  // a name that fits any path (FNV-1a): two paths of one hash only take turns needlessly.
  uint64_t hash = 14695981039346656037ull;
  for (DWORD i = 0; i < length; ++i) {
    const char c = full[i] == '/' ? '\\' : full[i];
    hash = (hash ^ static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c)) * 1099511628211ull;
  }
  char name[64];
  std::snprintf(name, sizeof name, "Global\\zadsplash-append-%016llx", static_cast<unsigned long long>(hash));
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (mutex == nullptr) mutex = CreateMutexA(nullptr, FALSE, name + 7);  // "Local" rights only: the session's own
  if (mutex == nullptr) return false;
  const DWORD waited = WaitForSingleObject(mutex, INFINITE);
  // A holder that ended without releasing it leaves a file that it never replaced.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return false;
  }
  mutex_ = mutex;
  return true;
}

void AppendTurn::Release() {
  if (mutex_ == nullptr) return;
  ReleaseMutex(static_cast<HANDLE>(mutex_));
  CloseHandle(static_cast<HANDLE>(mutex_));
  mutex_ = nullptr;
}

void RemoveIfEmpty(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeLow == 0 &&
      data.nFileSizeHigh == 0) {
    DeleteFileA(path.c_str());
  }
}

bool StillNamedBy(const char* path, std::FILE* stream) {
  BY_HANDLE_FILE_INFORMATION held{};
  if (!GetFileInformationByHandle(HandleOf(stream), &held)) return false;
  // A file replaced or deleted while it was open keeps its handle until the last one
  // closes; it has then no name to be found by.
  FILE_STANDARD_INFO standard{};
  if (GetFileInformationByHandleEx(HandleOf(stream), FileStandardInfo, &standard, sizeof standard) &&
      standard.DeletePending) {
    return false;
  }
  const HANDLE named = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION now{};
  const bool read = GetFileInformationByHandle(named, &now) != 0;
  CloseHandle(named);
  return read && now.dwVolumeSerialNumber == held.dwVolumeSerialNumber && now.nFileIndexHigh == held.nFileIndexHigh &&
         now.nFileIndexLow == held.nFileIndexLow;
}

bool IsNameless(std::FILE* /*stream*/) { return false; }

std::string PlaceOfOpenedFile(const std::string& path, std::FILE* /*stream*/) { return path; }

std::FILE* CreateNamelessFile(const std::string& /*folder*/) { return nullptr; }

bool NameFile(std::FILE* /*stream*/, const std::string& /*path*/) { return false; }

bool CopyPermissions(std::FILE* /*from*/, std::FILE* /*to*/) { return true; }

namespace {

// Whether a failed move may succeed when tried again: another process had the file open
// for a moment in a way that keeps it from being replaced (a reader, a scanner of new
// files).
bool PassingConflict(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// Attempts, a millisecond apart, before a conflict counts as lasting.
constexpr int MoveAttempts = 200;

}  // namespace

bool MoveIntoPlace(const std::string& from, const std::string& to) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) return true;
    const DWORD error = GetLastError();
    if (!PassingConflict(error) || attempt + 1 >= MoveAttempts) {
      errno = ErrnoOf(error);
      return false;
    }
    Sleep(1);
  }
}

SignalsHeldBack::SignalsHeldBack() {}

SignalsHeldBack::~SignalsHeldBack() {}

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

// A POSIX system has no disposition of a file: where it has no nameless files either,
// the named file is removed by whoever made it (OutputStream::Discard).
std::FILE* CreateNewFileRemovedUnlessKept(const std::string& path) { return CreateNewFile(path); }

bool KeepFileWhenClosed(std::FILE* /*stream*/) { return true; }

bool FlushToDisk(std::FILE* stream) { return std::fflush(stream) == 0 && fsync(fileno(stream)) == 0; }

void StartWriteBack(std::FILE* stream, uint64_t offset, uint64_t count) {
#if defined(__linux__)
  // A failure here changes nothing: FlushToDisk writes whatever was not begun.
  if (std::fflush(stream) == 0) {
    sync_file_range(fileno(stream), static_cast<off64_t>(offset), static_cast<off64_t>(count), SYNC_FILE_RANGE_WRITE);
  }
#else
  (void)stream;
  (void)offset;
  (void)count;
#endif
}

bool TruncateFile(std::FILE* stream, long length) { return ftruncate(fileno(stream), length) == 0; }

bool IsSymbolicLink(const char* path) {
  struct stat status;
  return lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

std::FILE* CreateThroughPath(const char* path, bool exclusive) {
  // Without O_NOFOLLOW: a link to a free name creates the file it names, and the
  // system's protection of links in shared folders (fs.protected_symlinks) applies.
  const int descriptor =
      open(path, O_RDWR | O_CREAT | (exclusive ? O_EXCL : 0) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  struct stat status;
  std::FILE* stream = nullptr;
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0) {
    stream = fdopen(descriptor, "r+b");
  }
  if (stream == nullptr) close(descriptor);
  return stream;
}

bool LockExclusively(std::FILE* stream) {
  // A lock of the open file (not of the process, as fcntl's are), so that two opens of
  // one process shut each other out as two processes do.
  int result = 0;
  while ((result = flock(fileno(stream), LOCK_EX)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

const bool OpenFilesCanBeReplaced = true;

bool AppendTurn::Take(const char* /*path*/) { return true; }

void AppendTurn::Release() {}

void RemoveIfEmpty(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0) unlink(path.c_str());
}

bool StillNamedBy(const char* path, std::FILE* stream) {
  struct stat held;
  struct stat named;
  // The open file keeps its inode number from being given to another file.
  return fstat(fileno(stream), &held) == 0 && stat(path, &named) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino;
}

bool IsNameless(std::FILE* stream) {
  struct stat status;
  return fstat(fileno(stream), &status) == 0 && status.st_nlink == 0;
}

std::string PlaceOfOpenedFile(const std::string& path, std::FILE* stream) {
  if (!IsSymbolicLink(path.c_str())) return path;
  // Where the system's open of the link arrived, as it tells it, checked against the
  // file itself; else the C library's resolution of the path, checked likewise.
  std::string place;
#if defined(__linux__)
  char target[PATH_MAX];
  const std::string descriptorPath = "/proc/self/fd/" + std::to_string(fileno(stream));
  const ssize_t length = readlink(descriptorPath.c_str(), target, sizeof target);
  if (length > 0 && static_cast<size_t>(length) < sizeof target) place.assign(target, static_cast<size_t>(length));
#endif
  if (place.empty() || place[0] != '/' || !StillNamedBy(place.c_str(), stream)) {
    place.clear();
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      place = resolved;
      std::free(resolved);
    }
  }
  return !place.empty() && StillNamedBy(place.c_str(), stream) ? place : std::string();
}

std::FILE* CreateNamelessFile(const std::string& folder) {
#if defined(O_TMPFILE)
  const std::string where = folder.empty() ? std::string(".") : folder;
  const int descriptor = open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  std::FILE* stream = fdopen(descriptor, "wb");
  if (stream == nullptr) close(descriptor);
  return stream;
#else
  static_cast<void>(folder);
  return nullptr;
#endif
}

bool NameFile(std::FILE* stream, const std::string& path) {
#if defined(__linux__)
  // The descriptor's path stands for the file; linking through it needs no privilege
  // (AT_EMPTY_PATH would).
  const std::string descriptorPath = "/proc/self/fd/" + std::to_string(fileno(stream));
  return linkat(AT_FDCWD, descriptorPath.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
#else
  static_cast<void>(stream);
  static_cast<void>(path);
  return false;
#endif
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

namespace {

sigset_t EndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&signals, signal);
  return signals;
}

}  // namespace

SignalsHeldBack::SignalsHeldBack() {
  const sigset_t signals = EndingSignals();
  held_ = pthread_sigmask(SIG_BLOCK, &signals, &saved_) == 0;
}

SignalsHeldBack::~SignalsHeldBack() {
  if (held_) pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

#endif

}  // namespace zad
