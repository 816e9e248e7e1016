/*
 * Opens a shared library at run time and fills a table of function pointers by looking up exported
 * names, so that tests call it through those pointers alone. The constructor opens and resolves,
 * and Unload closes and clears; the destructor ends in Unload too. A separate helper searches the
 * process's memory map, by which a test can see whether a library is still present after
 * unloading.
 */
#include "support/host_library.h"

#include <dlfcn.h>

#include <fstream>

namespace zadtest {

HostLibrary::HostLibrary(const std::string& path) {
  // RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps the
  // library's symbols out of the lookups of libraries loaded later.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // The text is copied into error_ because a later dl call may overwrite dlerror's own buffer.
    error_ = dlerror();
    return;
  }
  // dlsym gives null for a name that the library does not export, and Loaded() stays true then, so
  // a null pointer here means a missing export.
  ZadSplashInput = reinterpret_cast<InputFn>(dlsym(handle_, "ZadSplashInput"));
  ZadSplashOutput = reinterpret_cast<OutputFn>(dlsym(handle_, "ZadSplashOutput"));
  ConvertImage = reinterpret_cast<ConvertFn>(dlsym(handle_, "ConvertImage"));
  ZadSplashImageSize = reinterpret_cast<SizeFn>(dlsym(handle_, "ZadSplashImageSize"));
  ZadSplashLastError = reinterpret_cast<ErrorFn>(dlsym(handle_, "ZadSplashLastError"));
  ZadSplashLastWarning = reinterpret_cast<ErrorFn>(dlsym(handle_, "ZadSplashLastWarning"));
  ZadSplashPalette = reinterpret_cast<PaletteFn>(dlsym(handle_, "ZadSplashPalette"));
  ZadSplashVersion = reinterpret_cast<VersionFn>(dlsym(handle_, "ZadSplashVersion"));
  ZadSplashInputMemory = reinterpret_cast<InputMemoryFn>(dlsym(handle_, "ZadSplashInputMemory"));
  ZadSplashOutputMemory = reinterpret_cast<OutputMemoryFn>(dlsym(handle_, "ZadSplashOutputMemory"));
  ZadSplashSymbolName = reinterpret_cast<SymbolNameFn>(dlsym(handle_, "ZadSplashSymbolName"));
  ZadSplashLastRecord = reinterpret_cast<LastRecordFn>(dlsym(handle_, "ZadSplashLastRecord"));
  ZadSplashDither = reinterpret_cast<DitherFn>(dlsym(handle_, "ZadSplashDither"));
  ZadSplashGeometry = reinterpret_cast<GeometryFn>(dlsym(handle_, "ZadSplashGeometry"));
  ZadSplashBackground = reinterpret_cast<BackgroundFn>(dlsym(handle_, "ZadSplashBackground"));
  ZadSplashMaxRecordSize = reinterpret_cast<MaxRecordSizeFn>(dlsym(handle_, "ZadSplashMaxRecordSize"));
  ZadSplashReset = reinterpret_cast<ResetFn>(dlsym(handle_, "ZadSplashReset"));
  ZadSplashLastDither = reinterpret_cast<LastDitherFn>(dlsym(handle_, "ZadSplashLastDither"));
}

HostLibrary::~HostLibrary() { Unload(); }

void HostLibrary::Unload() {
  // The null check lets the destructor run after an explicit Unload without closing the handle
  // twice.
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  // The addresses may point into unmapped code after dlclose, so each pointer goes back to null.
  ZadSplashInput = nullptr;
  ZadSplashOutput = nullptr;
  ConvertImage = nullptr;
  ZadSplashImageSize = nullptr;
  ZadSplashLastError = nullptr;
  ZadSplashLastWarning = nullptr;
  ZadSplashPalette = nullptr;
  ZadSplashVersion = nullptr;
  ZadSplashInputMemory = nullptr;
  ZadSplashOutputMemory = nullptr;
  ZadSplashSymbolName = nullptr;
  ZadSplashLastRecord = nullptr;
  ZadSplashDither = nullptr;
  ZadSplashGeometry = nullptr;
  ZadSplashBackground = nullptr;
  ZadSplashMaxRecordSize = nullptr;
  ZadSplashReset = nullptr;
  ZadSplashLastDither = nullptr;
}

bool IsMapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    // The length test comes first because line.size() - name.size() would wrap around for a
    // shorter line. A line ending in "/lib/libx.so" matches the name "libx.so"; an unreadable map
    // yields false.
    if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace zadtest
