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

// The header's numbers are the preparation's own.
static_assert(DitherDefault == static_cast<int>(DitherMode::Default) && DitherFs == static_cast<int>(DitherMode::Fs) &&
                  DitherNone == static_cast<int>(DitherMode::None) &&
                  DitherOrdered == static_cast<int>(DitherMode::Ordered) &&
                  DitherAuto == static_cast<int>(DitherMode::Auto),
              "dither modes");
static_assert(::GeometryNone == static_cast<int>(GeometryMode::None) &&
                  ::GeometryFit == static_cast<int>(GeometryMode::Fit) &&
                  ::GeometryFill == static_cast<int>(GeometryMode::Fill) &&
                  ::GeometryResize == static_cast<int>(GeometryMode::Resize),
              "geometry modes");
constexpr bool SameFlag(int header, uint32_t own) { return static_cast<uint32_t>(header) == own; }
static_assert(SameFlag(::GeometryRotate90, zad::GeometryRotate90) && SameFlag(::GeometryRotate180, zad::GeometryRotate180) &&
                  SameFlag(::GeometryRotate270, zad::GeometryRotate270) && SameFlag(::GeometryFlipH, zad::GeometryFlipH) &&
                  SameFlag(::GeometryFlipV, zad::GeometryFlipV) &&
                  SameFlag(::GeometryNoUpscale, zad::GeometryNoUpscale) &&
                  SameFlag(::GeometryNearest, zad::GeometryNearest),
              "geometry flags");

// The preparation settings: each setter's refusal is the calling thread's reason, as a
// conversion's is.
template <typename Setter>
int SetPreparation(Setter set) {
  const ExportCall call;
  const bool kept = set(GlobalImageDll());
  KeepThreadReason(GlobalImageDll().LastError());
  return kept ? 1 : 0;
}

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
  const zad::DitherChoice dither = dll.LastDither();
  zad::KeepThreadDither(converted ? &dither : nullptr);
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

ZADSPLASH_API int ZADSPLASH_CALL ZadSplashDither(int mode, int strength_percent) {
  return zad::SetPreparation([=](zad::ImageDll& dll) { return dll.SetDither(mode, strength_percent); });
}

ZADSPLASH_API int ZADSPLASH_CALL ZadSplashGeometry(int mode, int width, int height, int flags) {
  return zad::SetPreparation([=](zad::ImageDll& dll) { return dll.SetGeometry(mode, width, height, flags); });
}

ZADSPLASH_API int ZADSPLASH_CALL ZadSplashBackground(unsigned int rgb, int enabled) {
  return zad::SetPreparation([=](zad::ImageDll& dll) { return dll.SetBackground(rgb, enabled != 0); });
}

ZADSPLASH_API int ZADSPLASH_CALL ZadSplashMaxRecordSize(unsigned int bytes) {
  return zad::SetPreparation([=](zad::ImageDll& dll) { return dll.SetMaxRecordSize(bytes); });
}

ZADSPLASH_API int ZADSPLASH_CALL ZadSplashReset(void) {
  return zad::SetPreparation([](zad::ImageDll& dll) {
    dll.ResetPreparation();
    return true;
  });
}

ZADSPLASH_API int ZADSPLASH_CALL ZadSplashLastDither(int* mode, int* strength_percent) {
  zad::DitherChoice dither;
  if (mode == nullptr || strength_percent == nullptr || !zad::ThreadDither(dither)) return 0;
  *mode = static_cast<int>(dither.mode);
  *strength_percent = dither.strength;
  return 1;
}

}  // extern "C"
