// The library's whole outside interface: C functions over the global ImageDll, and two
// that read constants (the system palette, the version).
// The settings are one per process; calls from several threads take turns on one lock,
// so that each call sees the settings whole and a conversion never meets another.
#include "zadsplash.h"

#include <cstring>

#include "convert/system_palette.h"
#include "exports/image_dll.h"
#include "exports/record_info.h"
#include "exports/thread_reason.h"
#include "platform/thread_layer.h"

namespace zad {
namespace {
// A static object of the library: constructed when it is loaded, destroyed at unload.
ImageDll theImageDll;

#if ZADSPLASH_THREAD_LAYER
// Constant-initialised (std::mutex and SRWLOCK_INIT need no constructor to run), so it
// is usable from the first call whatever the order of the library's static objects.
threads::Mutex exportsMutex;

// Holds the exports' lock for the length of one exported call.
class ExportCall {
 public:
  ExportCall() : lock_(exportsMutex) {}

 private:
  threads::Lock lock_;
};
#else
// Without any thread primitives the library has no threads to take turns with.
class ExportCall {
 public:
  ExportCall() {}
};
#endif

}  // namespace

ImageDll& GlobalImageDll() { return theImageDll; }

}  // namespace zad

extern "C" {

ZADSPLASH_API void ZADSPLASH_CALL ZadSplashInput(const char* path, int imageType) {
  const zad::ExportCall call;
  zad::GlobalImageDll().SetInput(path, imageType);
}

ZADSPLASH_API void ZADSPLASH_CALL ZadSplashOutput(const char* path) {
  const zad::ExportCall call;
  zad::GlobalImageDll().SetOutput(path);
}

ZADSPLASH_API unsigned char ZADSPLASH_CALL ConvertImage(int outputKind, int* pixels) {
  const zad::ExportCall call;
  zad::ImageDll& dll = zad::GlobalImageDll();
  const bool converted = dll.RunConversion(outputKind, pixels);
  zad::KeepThreadReason(dll.LastError());
  zad::KeepThreadWarning(dll.LastWarning());
  const ZadSplashRecordInfo record = zad::RecordInfoOf(dll.LastWrittenKind(), dll.LastWritten());
  zad::KeepThreadRecord(converted ? &record : nullptr);
  return converted ? 1 : 0;
}

ZADSPLASH_API unsigned char ZADSPLASH_CALL ZadSplashImageSize(int* width, int* height) {
  const zad::ExportCall call;
  const bool measured = zad::GlobalImageDll().ReadImageSize(width, height);
  zad::KeepThreadReason(zad::GlobalImageDll().LastError());
  return measured ? 1 : 0;
}

// The calling thread's own copy, kept while its call held the lock: another thread's
// call cannot change it while it is read, so no lock is taken here.
ZADSPLASH_API const char* ZADSPLASH_CALL ZadSplashLastError(void) { return zad::ThreadReason(); }

// ---- The warning of a degraded conversion ---------------------------------------------
// Kept per thread as the reason is, by every ConvertImage (a size query leaves it).
ZADSPLASH_API const char* ZADSPLASH_CALL ZadSplashLastWarning(void) { return zad::ThreadWarning(); }

// Constants only: no lock is needed for them.
ZADSPLASH_API int ZADSPLASH_CALL ZadSplashPalette(unsigned char* rgb) {
  static_assert(ZADSPLASH_PALETTE_COLOURS == zad::SystemPaletteCount, "the header states the palette's size");
  if (rgb != nullptr) std::memcpy(rgb, zad::SystemPalette, sizeof zad::SystemPalette);
  return zad::SystemPaletteCount;
}

ZADSPLASH_API const char* ZADSPLASH_CALL ZadSplashVersion(void) { return ZADSPLASH_VERSION; }

// ---- memory in and out, the name prefix, the last record ----

ZADSPLASH_API int ZADSPLASH_CALL ZadSplashInputMemory(const void* data, size_t size, int imageType) {
  const zad::ExportCall call;
  const bool held = zad::GlobalImageDll().SetInputMemory(data, size, imageType);
  zad::KeepThreadReason(zad::GlobalImageDll().LastError());
  return held ? 1 : 0;
}

ZADSPLASH_API int ZADSPLASH_CALL ZadSplashOutputMemory(void* buffer, size_t capacity, size_t* written) {
  const zad::ExportCall call;
  const bool kept = zad::GlobalImageDll().SetOutputMemory(buffer, capacity, written);
  zad::KeepThreadReason(zad::GlobalImageDll().LastError());
  return kept ? 1 : 0;
}

ZADSPLASH_API int ZADSPLASH_CALL ZadSplashSymbolName(const char* prefix) {
  static_assert(ZADSPLASH_MAX_SYMBOL_PREFIX == zad::MaxSymbolPrefix, "the header states the longest prefix");
  const zad::ExportCall call;
  const bool named = zad::GlobalImageDll().SetSymbolName(prefix);
  zad::KeepThreadReason(zad::GlobalImageDll().LastError());
  return named ? 1 : 0;
}

// The calling thread's own copy, as for ZadSplashLastError: no lock is needed.
ZADSPLASH_API int ZADSPLASH_CALL ZadSplashLastRecord(ZadSplashRecordInfo* info) {
  if (info == nullptr) return 0;
  return zad::ThreadRecord(*info) ? 1 : 0;
}

}  // extern "C"
