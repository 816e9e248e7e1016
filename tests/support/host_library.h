// The shared library loaded the way a host loads it: dlopen, then lookup by name.
#pragma once

#include <string>

#include "zadsplash.h"

namespace zadtest {

class HostLibrary {
 public:
  using InputFn = void (*)(const char*, int);
  using OutputFn = void (*)(const char*);
  using ConvertFn = unsigned char (*)(int, int*);
  using SizeFn = unsigned char (*)(int*, int*);
  using ErrorFn = const char* (*)();
  using PaletteFn = int (*)(unsigned char*);
  using VersionFn = const char* (*)();
  // The later functions through the header's own pointer types.
  using InputMemoryFn = ZadSplashInputMemoryFn;
  using OutputMemoryFn = ZadSplashOutputMemoryFn;
  using SymbolNameFn = ZadSplashSymbolNameFn;
  using LastRecordFn = ZadSplashLastRecordFn;
  using DitherFn = ZadSplashDitherFn;
  using GeometryFn = ZadSplashGeometryFn;
  using BackgroundFn = ZadSplashBackgroundFn;
  using MaxRecordSizeFn = ZadSplashMaxRecordSizeFn;
  using ResetFn = ZadSplashResetFn;
  using LastDitherFn = ZadSplashLastDitherFn;

  // Loads the library at path (local scope, immediate binding); Loaded() tells.
  explicit HostLibrary(const std::string& path);
  ~HostLibrary();
  HostLibrary(const HostLibrary&) = delete;
  HostLibrary& operator=(const HostLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  const std::string& Error() const { return error_; }
  void Unload();

  InputFn ZadSplashInput = nullptr;
  OutputFn ZadSplashOutput = nullptr;
  ConvertFn ConvertImage = nullptr;
  SizeFn ZadSplashImageSize = nullptr;
  ErrorFn ZadSplashLastError = nullptr;
  ErrorFn ZadSplashLastWarning = nullptr;
  PaletteFn ZadSplashPalette = nullptr;
  VersionFn ZadSplashVersion = nullptr;
  InputMemoryFn ZadSplashInputMemory = nullptr;
  OutputMemoryFn ZadSplashOutputMemory = nullptr;
  SymbolNameFn ZadSplashSymbolName = nullptr;
  LastRecordFn ZadSplashLastRecord = nullptr;
  DitherFn ZadSplashDither = nullptr;
  GeometryFn ZadSplashGeometry = nullptr;
  BackgroundFn ZadSplashBackground = nullptr;
  MaxRecordSizeFn ZadSplashMaxRecordSize = nullptr;
  ResetFn ZadSplashReset = nullptr;
  LastDitherFn ZadSplashLastDither = nullptr;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// Whether a file whose path ends in name is mapped into this process.
bool IsMapped(const std::string& name);

}  // namespace zadtest
