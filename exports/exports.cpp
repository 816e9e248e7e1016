// The library's whole outside interface: five C functions over the global ImageDll.
#include "zadsplash.h"

#include "exports/image_dll.h"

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
  return zad::GlobalImageDll().RunConversion(outputKind, pixels) ? 1 : 0;
}

ZADSPLASH_API unsigned char ZADSPLASH_CALL ZadSplashImageSize(int* width, int* height) {
  return zad::GlobalImageDll().ReadImageSize(width, height) ? 1 : 0;
}

ZADSPLASH_API const char* ZADSPLASH_CALL ZadSplashLastError(void) { return zad::GlobalImageDll().LastError(); }

}  // extern "C"
