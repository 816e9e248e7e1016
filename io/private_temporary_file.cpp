#include "io/private_temporary_file.h"

#include <cstdlib>
#include <string>

#include "io/file_system.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace zad {
namespace {

// Names taken by other files, or links planted where ours would go, are skipped; after
// this many in a row the folder is not one to trust with the data.
constexpr int NameAttempts = 64;

// "zadsplash-<process>-<count>-<random>.tmp" in the characters of the platform's paths.
template <typename Char>
std::basic_string<Char> UniqueName() {
  std::basic_string<Char> name;
  for (const char c : UniqueFileName("zadsplash-", ".tmp")) name += static_cast<Char>(c);
  return name;
}

#if defined(_WIN32)

std::wstring TemporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return L"";
  return std::wstring(folder, length);  // ends with a backslash
}

// The stream over a handle, which it then owns; null (and the handle closed) otherwise.
std::FILE* StreamOver(HANDLE handle) {
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* stream = _fdopen(descriptor, "w+b");
  if (stream == nullptr) _close(descriptor);
  return stream;
}

#else

// The stream over a descriptor, which it then owns; null (and the descriptor closed)
// otherwise.
std::FILE* StreamOver(int descriptor) {
  std::FILE* stream = fdopen(descriptor, "w+b");
  if (stream == nullptr) close(descriptor);
  return stream;
}

#endif

}  // namespace

#if defined(_WIN32)

std::FILE* CreatePrivateTemporaryFile() {
  const std::wstring folder = TemporaryFolder();
  if (folder.empty()) return nullptr;
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    const std::wstring path = folder + UniqueName<wchar_t>();
    // CREATE_NEW never opens what exists, a link included; no sharing keeps every other
    // opener out, and the system deletes the file when its last handle closes.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return nullptr;
    }
    std::FILE* stream = StreamOver(handle);
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
  }
  return nullptr;
}

#else

std::FILE* CreatePrivateTemporaryFile() {
  const char* variable = std::getenv("TMPDIR");
  const std::string folder = std::string(variable != nullptr && variable[0] != 0 ? variable : "/tmp") + "/";
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    const std::string path = folder + UniqueName<char>();
    // O_EXCL never opens what exists, O_NOFOLLOW never follows a link, and 0600 keeps
    // the data from other users.
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
      if (errno == EEXIST || errno == ELOOP) continue;
      return nullptr;
    }
    // The name goes at once; the descriptor keeps the data until it is closed.
    if (unlink(path.c_str()) != 0) {
      close(descriptor);
      return nullptr;
    }
    std::FILE* stream = StreamOver(descriptor);
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
  }
  return nullptr;
}

#endif

}  // namespace zad
