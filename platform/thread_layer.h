// The library's few thread primitives: a mutex, a lock on it that can be released and
// taken again, a condition to wait on, and a thread that runs a function (the row
// pipeline's second thread, the exports' lock, the shared grid's guard).
// They come from the C++ run-time where it offers threads, and from the Windows API
// where the run-time does not (MinGW toolchains of the win32 thread model); with
// neither, ZADSPLASH_THREAD_LAYER is 0 and every conversion stays on the caller's thread.
#pragma once

#if ZADSPLASH_HAVE_THREADS
#include <condition_variable>
#include <mutex>
#include <thread>
#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#endif
#define ZADSPLASH_THREAD_LAYER 1
#elif defined(_WIN32)
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600  // slim reader/writer locks and condition variables: Vista on
#endif
#include <windows.h>
#define ZADSPLASH_THREAD_LAYER 1
#else
#define ZADSPLASH_THREAD_LAYER 0
#endif

#if ZADSPLASH_THREAD_LAYER
namespace zad {
namespace threads {

using ThreadFunction = void (*)(void* argument);

#if ZADSPLASH_HAVE_THREADS

class Mutex {
 public:
  std::mutex mutex;
};

class Lock {
 public:
  explicit Lock(Mutex& mutex) : lock_(mutex.mutex) {}
  void Release() { lock_.unlock(); }
  void Take() { lock_.lock(); }
  std::unique_lock<std::mutex> lock_;
};

class Condition {
 public:
  template <typename Predicate>
  void Wait(Lock& lock, Predicate ready) {
    condition_.wait(lock.lock_, ready);
  }
  void WakeOne() { condition_.notify_one(); }
  void WakeAll() { condition_.notify_all(); }

 private:
  std::condition_variable condition_;
};

class Thread {
 public:
  // False when no thread can be had. The thread takes none of the signals sent to a
  // process (a new thread inherits its creator's mask): they go to the host's own
  // threads, and a step for which the host's thread holds them back (an output being
  // put in place) is never cut by one delivered here.
  bool Start(ThreadFunction function, void* argument) {
#if !defined(_WIN32)
    sigset_t sent;
    sigset_t saved;
    sigemptyset(&sent);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2}) sigaddset(&sent, signal);
    const bool masked = pthread_sigmask(SIG_BLOCK, &sent, &saved) == 0;
#endif
    bool started = true;
    try {
      thread_ = std::thread(function, argument);
    } catch (...) {
      started = false;
    }
#if !defined(_WIN32)
    if (masked) pthread_sigmask(SIG_SETMASK, &saved, nullptr);
#endif
    return started;
  }
  void Join() { thread_.join(); }

 private:
  std::thread thread_;
};

#else  // the Windows API

class Mutex {
 public:
  SRWLOCK lock = SRWLOCK_INIT;
};

class Lock {
 public:
  explicit Lock(Mutex& mutex) : mutex_(mutex) { Take(); }
  ~Lock() {
    if (held_) Release();
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  void Release() {
    ReleaseSRWLockExclusive(&mutex_.lock);
    held_ = false;
  }
  void Take() {
    AcquireSRWLockExclusive(&mutex_.lock);
    held_ = true;
  }
  Mutex& mutex_;

 private:
  bool held_ = false;
};

class Condition {
 public:
  template <typename Predicate>
  void Wait(Lock& lock, Predicate ready) {
    while (!ready()) SleepConditionVariableSRW(&condition_, &lock.mutex_.lock, INFINITE, 0);
  }
  void WakeOne() { WakeConditionVariable(&condition_); }
  void WakeAll() { WakeAllConditionVariable(&condition_); }

 private:
  CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

class Thread {
 public:
  // False when no thread can be had. The object must stay where it is until Join.
  bool Start(ThreadFunction function, void* argument) {
    function_ = function;
    argument_ = argument;
    handle_ = CreateThread(nullptr, 0, Entry, this, 0, nullptr);
    return handle_ != nullptr;
  }
  void Join() {
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  static DWORD WINAPI Entry(LPVOID self) {
    Thread& thread = *static_cast<Thread*>(self);
    thread.function_(thread.argument_);
    return 0;
  }
  ThreadFunction function_ = nullptr;
  void* argument_ = nullptr;
  HANDLE handle_ = nullptr;
};

#endif

}  // namespace threads
}  // namespace zad
#endif
