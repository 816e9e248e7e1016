// The library's whole outside interface: five C functions over the global ImageDll.
#include "zadsplash.h"

#include "exports/image_dll.h"
#include "exports/thread_reason.h"

namespace zad {
namespace {
// A static object of the library: constructed when it is loaded, destroyed at unload.
ImageDll theImageDll;
}  // namespace

ImageDll& GlobalImageDll() { return theImageDll; }

}  // namespace zad

extern "C" {

ZADSPLASH_API void ZADSPLASH_CALL ZadSplashInput(const char* path, int imageType) {
  zad::GlobalImageDll().SetInput(path, imageType);
}

ZADSPLASH_API void ZADSPLASH_CALL ZadSplashOutput(const char* path) {
  zad::GlobalImageDll().SetOutput(path);
}

ZADSPLASH_API unsigned char ZADSPLASH_CALL ConvertImage(int outputKind, int* pixels) {
  const bool converted = zad::GlobalImageDll().RunConversion(outputKind, pixels);
  zad::KeepThreadReason(zad::GlobalImageDll().LastError());
  return converted ? 1 : 0;
}

ZADSPLASH_API unsigned char ZADSPLASH_CALL ZadSplashImageSize(int* width, int* height) {
  const bool measured = zad::GlobalImageDll().ReadImageSize(width, height);
  zad::KeepThreadReason(zad::GlobalImageDll().LastError());
  return measured ? 1 : 0;
}

// The calling thread's own copy: another thread's call cannot change it while it is read.
ZADSPLASH_API const char* ZADSPLASH_CALL ZadSplashLastError(void) { return zad::ThreadReason(); }

}  // extern "C"
