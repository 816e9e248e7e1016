// A host program for the binding tests: it loads the shared library as a host does and
// links nothing of the JPEG library, which is therefore loaded on the shared library's
// behalf. With "global" the JPEG library is loaded into the global scope first, as by a
// host that uses it itself.
//
//   jpeg_binding_host <shared library> local|global (<width> <height> <jpeg> <pixels>)...
//
// Converts each JPEG file in turn through the exported functions (binary record output)
// and writes the pixel array, 32-bit entries in memory order, to the pixels file. After
// each conversion it prints one line: "converted=<0|1>", then " <name>:<size>" for every
// store file jpegmem1.tmp ... jpegmem9.tmp in the current directory.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using InputFn = void (*)(const char*, int);
using OutputFn = void (*)(const char*);
using ConvertFn = unsigned char (*)(int, int*);

constexpr int ImageJpeg = 1;
constexpr int OutputBinary = 1;

void PrintStoreFiles() {
  for (int n = 1; n <= 9; ++n) {
    const std::string name = "jpegmem" + std::to_string(n) + ".tmp";
    struct stat info;
    if (stat(name.c_str(), &info) == 0) std::printf(" %s:%lld", name.c_str(), static_cast<long long>(info.st_size));
  }
  std::printf("\n");
}

bool WritePixels(const char* path, const std::vector<int>& pixels) {
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(pixels.data(), sizeof(int), pixels.size(), out) == pixels.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace

// In sanitizer builds: the JPEG library has thread-local data, and this program loads it
// with dlopen; the leak checker of the installed sanitizer runtime then follows a bogus
// dynamic-TLS range at exit and crashes. Leaks are still checked, only without following
// __tls_get_addr. (Without the sanitizer runtime nothing calls this.)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv) {
  if (argc < 7 || (argc - 3) % 4 != 0) {
    std::fprintf(stderr, "usage: %s <shared library> local|global (<width> <height> <jpeg> <pixels>)...\n", argv[0]);
    return 2;
  }
  const bool global = std::strcmp(argv[2], "global") == 0;
  void* jpeg = global ? dlopen(ZADSPLASH_JPEG_LIBRARY, RTLD_NOW | RTLD_GLOBAL) : nullptr;
  if (global && jpeg == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto input = reinterpret_cast<InputFn>(dlsym(library, "ZadSplashInput"));
  auto output = reinterpret_cast<OutputFn>(dlsym(library, "ZadSplashOutput"));
  auto convert = reinterpret_cast<ConvertFn>(dlsym(library, "ConvertImage"));
  if (input == nullptr || output == nullptr || convert == nullptr) return 1;

  int status = 0;
  for (int i = 3; i + 3 < argc; i += 4) {
    std::vector<int> pixels(static_cast<size_t>(std::atoi(argv[i])) * std::atoi(argv[i + 1]), -1);
    input(argv[i + 2], ImageJpeg);
    output("splash.bin");
    std::printf("converted=%d", convert(OutputBinary, pixels.data()));
    PrintStoreFiles();
    if (!WritePixels(argv[i + 3], pixels)) status = 1;
  }
  // Unloaded before exit, as a host does.
  dlclose(library);
  if (jpeg != nullptr) dlclose(jpeg);
  return status;
}
