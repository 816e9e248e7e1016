// A host program for the binding tests: it loads the shared library as a host does and
// links nothing of the JPEG library, whose functions it looks up in the copy that the
// shared library brought in. With "global" the JPEG library is loaded into the global
// scope first, as by a host that uses it itself.
//
//   jpeg_binding_host <shared library> local|global <jpeg file> <rgb output file>
//
// Decodes the JPEG file to RGB with the library and writes the rows to the output file;
// prints the library's max_memory_to_use, from which its memory module can be told.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

struct JpegApi {
  decltype(&jpeg_std_error) stdError;
  decltype(&jpeg_CreateDecompress) createDecompress;
  decltype(&jpeg_mem_src) memSrc;
  decltype(&jpeg_read_header) readHeader;
  decltype(&jpeg_start_decompress) startDecompress;
  decltype(&jpeg_read_scanlines) readScanlines;
  decltype(&jpeg_finish_decompress) finishDecompress;
  decltype(&jpeg_destroy_decompress) destroyDecompress;
};

template <typename Fn>
bool Resolve(void* library, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(library, name));
  if (fn == nullptr) std::fprintf(stderr, "no %s\n", name);
  return fn != nullptr;
}

bool ResolveAll(void* library, JpegApi& api) {
  return Resolve(library, "jpeg_std_error", api.stdError) &&
         Resolve(library, "jpeg_CreateDecompress", api.createDecompress) &&
         Resolve(library, "jpeg_mem_src", api.memSrc) && Resolve(library, "jpeg_read_header", api.readHeader) &&
         Resolve(library, "jpeg_start_decompress", api.startDecompress) &&
         Resolve(library, "jpeg_read_scanlines", api.readScanlines) &&
         Resolve(library, "jpeg_finish_decompress", api.finishDecompress) &&
         Resolve(library, "jpeg_destroy_decompress", api.destroyDecompress);
}

std::vector<unsigned char> ReadAll(const char* path) {
  std::vector<unsigned char> bytes;
  if (FILE* in = std::fopen(path, "rb")) {
    unsigned char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0) bytes.insert(bytes.end(), block, block + n);
    std::fclose(in);
  }
  return bytes;
}

}  // namespace

// In sanitizer builds: the JPEG library has thread-local data, and this program loads it
// with dlopen; the leak checker of the installed sanitizer runtime then follows a bogus
// dynamic-TLS range at exit and crashes. Leaks are still checked, only without following
// __tls_get_addr. (Without the sanitizer runtime nothing calls this.)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <shared library> local|global <jpeg> <rgb output>\n", argv[0]);
    return 2;
  }
  const bool global = std::strcmp(argv[2], "global") == 0;
  void* globalJpeg = global ? dlopen(ZADSPLASH_JPEG_LIBRARY, RTLD_NOW | RTLD_GLOBAL) : nullptr;
  if (global && globalJpeg == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  void* shared = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (shared == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  void* jpeg = dlopen(ZADSPLASH_JPEG_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  JpegApi api{};
  if (jpeg == nullptr || !ResolveAll(jpeg, api)) return 1;

  const std::vector<unsigned char> input = ReadAll(argv[3]);
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = api.stdError(&errors);
  api.createDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
  std::printf("max_memory_to_use=%ld\n", cinfo.mem->max_memory_to_use);
  api.memSrc(&cinfo, input.data(), static_cast<unsigned long>(input.size()));
  api.readHeader(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  api.startDecompress(&cinfo);
  std::vector<unsigned char> rgb(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = rgb.data() + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width * 3;
    api.readScanlines(&cinfo, &row, 1);
  }
  api.finishDecompress(&cinfo);
  api.destroyDecompress(&cinfo);

  // Unloaded before exit, as a host does.
  dlclose(jpeg);
  dlclose(shared);
  if (globalJpeg != nullptr) dlclose(globalJpeg);

  FILE* out = std::fopen(argv[4], "wb");
  if (out == nullptr || std::fwrite(rgb.data(), 1, rgb.size(), out) != rgb.size()) return 1;
  return std::fclose(out) == 0 ? 0 : 1;
}
