// What the statically linked C++ run-time of the Windows DLL takes from the process and
// would keep after the DLL is unloaded, given back at unload.
//
// The toolchain's run-time (libgcc, libstdc++ of the win32 thread model) is made for
// programs, which end with their process; in a DLL that a host loads and unloads again
// and again, every load would leave behind
//   - one semaphore for the lock of the exception frame registry (registered at load),
//   - one semaphore and an 18 KiB arena for the emergency pool of exceptions,
//   - one semaphore and one thread-local storage index for the emulated thread-local
//     variables, once any is used,
// which no part of the run-time ever closes or frees: a host converting at every load
// would run out of handles, and of the process's 1088 storage indexes after about a
// thousand loads. The semaphores are created through CreateSemaphoreW, which is routed
// here (this unit defines the DLL's import entry of it) so that each is recorded; those
// that the run-time destroys itself (the locks of objects with destructors) are dropped
// from the record as they go, and the storage keys are recorded as the run-time
// registers their destructors. At unload, after every destructor of the DLL has run,
// what is still recorded is closed or freed, and the arena is handed back.
//
// Linked into the DLL only, with the link options that route the run-time's calls
// (CMakeLists.txt: --wrap of __gthr_win32_mutex_destroy,
// __gthr_win32_recursive_mutex_destroy and __mingwthr_key_dtor).
#include <windows.h>

namespace __gnu_cxx {
// libstdc++'s release of its emergency exception arena (for leak checkers).
void __freeres() noexcept;
}  // namespace __gnu_cxx

namespace zad {
namespace {

// The run-time's lock types (gthr-win32.h), for the semaphore each holds.
struct RuntimeMutex {
  long counter;
  void* semaphore;
};
struct RuntimeRecursiveMutex {
  long counter;
  long depth;
  unsigned long owner;
  void* semaphore;
};
using KeyDestructor = void (*)(void*);

// A load creates a handful of each; the bound only keeps the record fixed in size (a
// resource beyond it is left as the run-time leaves it).
constexpr int MaxRecorded = 64;

// The record is touched at load, under the run-time's once-guards and at unload; a
// spin lock keeps two threads that initialise run-time locks at once apart without
// creating a handle of its own.
class Record {
 public:
  void AddSemaphore(HANDLE semaphore) {
    Guard guard(busy_);
    if (semaphoreCount_ < MaxRecorded) semaphores_[semaphoreCount_++] = semaphore;
  }
  // Whether the lock holding the semaphore may still close it: not once ReleaseAll has
  // closed it (a lock destroyed after that would close a handle twice).
  bool DropSemaphore(void* semaphore) {
    Guard guard(busy_);
    for (int k = 0; k < semaphoreCount_; ++k) {
      if (semaphores_[k] == semaphore) {
        semaphores_[k] = semaphores_[--semaphoreCount_];
        return true;
      }
    }
    return !released_;
  }
  void AddKey(DWORD key) {
    Guard guard(busy_);
    if (keyCount_ < MaxRecorded) keys_[keyCount_++] = key;
  }
  // Closes and frees what is recorded. The run-time's own handling of the unloading
  // thread has already destroyed that thread's values of the keys.
  void ReleaseAll() {
    Guard guard(busy_);
    for (int k = 0; k < keyCount_; ++k) TlsFree(keys_[k]);
    keyCount_ = 0;
    for (int k = 0; k < semaphoreCount_; ++k) CloseHandle(semaphores_[k]);
    semaphoreCount_ = 0;
    released_ = true;
  }

 private:
  class Guard {
   public:
    explicit Guard(volatile LONG& busy) : busy_(busy) {
      while (InterlockedExchange(&busy_, 1) != 0) Sleep(0);
    }
    ~Guard() { InterlockedExchange(&busy_, 0); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    volatile LONG& busy_;
  };

  volatile LONG busy_ = 0;
  HANDLE semaphores_[MaxRecorded] = {};
  DWORD keys_[MaxRecorded] = {};
  int semaphoreCount_ = 0;
  int keyCount_ = 0;
  bool released_ = false;
};

// Constant-initialised: it is in use before any constructor of the DLL runs (the frame
// registry's lock is made first).
Record record;

HANDLE WINAPI RecordedCreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initial, LONG maximum, LPCWSTR name) {
  const HANDLE semaphore = CreateSemaphoreExW(attributes, initial, maximum, name, 0, SEMAPHORE_ALL_ACCESS);
  if (semaphore != nullptr) record.AddSemaphore(semaphore);
  return semaphore;
}

// Destroyed with the DLL's other static objects. This unit is linked after all of the
// library's, so its object is constructed first and destroyed last.
struct ReleaseAtUnload {
  ~ReleaseAtUnload() {
    record.ReleaseAll();
    __gnu_cxx::__freeres();
  }
} releaseAtUnload;

}  // namespace
}  // namespace zad

extern "C" {

// The DLL's import entry of CreateSemaphoreW: every call of the run-time's goes here.
void* zadImportCreateSemaphoreW __asm__("__imp__CreateSemaphoreW@16") =
    reinterpret_cast<void*>(&zad::RecordedCreateSemaphoreW);

void __real___gthr_win32_mutex_destroy(zad::RuntimeMutex* mutex);
int __real___gthr_win32_recursive_mutex_destroy(zad::RuntimeRecursiveMutex* mutex);
int __real___mingwthr_key_dtor(DWORD key, zad::KeyDestructor destructor);

void __wrap___gthr_win32_mutex_destroy(zad::RuntimeMutex* mutex) {
  if (zad::record.DropSemaphore(mutex->semaphore)) __real___gthr_win32_mutex_destroy(mutex);
}

int __wrap___gthr_win32_recursive_mutex_destroy(zad::RuntimeRecursiveMutex* mutex) {
  return zad::record.DropSemaphore(mutex->semaphore) ? __real___gthr_win32_recursive_mutex_destroy(mutex) : 0;
}

int __wrap___mingwthr_key_dtor(DWORD key, zad::KeyDestructor destructor) {
  const int result = __real___mingwthr_key_dtor(key, destructor);
  if (result == 0) zad::record.AddKey(key);
  return result;
}

}  // extern "C"
