// A host program for the binding tests: one that decodes JPEG images with the system JPEG
// library itself and also loads the shared library to convert them. Both libraries are
// loaded at run time, in the order the steps give, as a host with image plug-ins does;
// a library loaded first is the one a later dlopen of the same name returns.
//
//   jpeg_binding_host <shared library> <jpeg library> <jpeg> <width> <height> <pixels>
//                     <temporary folder> STEP...
//
// TMPDIR is set to the temporary folder first. Steps, in order:
//   load-jpeg            dlopen the system JPEG library (global, as a host that uses it)
//   load-library         dlopen the shared library (local; load-library-global: global)
//   decode               decode the JPEG with the system library, RGB output; prints
//                        "decode budget=<max_memory_to_use> rgb=<hash of the rows>
//                        files=<names>" with every file that appeared in the current
//                        directory or the temporary folder while it decoded
//   convert              convert the JPEG through the shared library's exports (binary
//                        record) and write the pixel array, 32-bit entries in memory
//                        order, to the pixels file; prints "converted=<0|1>"
#include <dirent.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>  // before jpeglib.h, which uses FILE and size_t
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using InputFn = void (*)(const char*, int);
using OutputFn = void (*)(const char*);
using ConvertFn = unsigned char (*)(int, int*);

constexpr int ImageJpeg = 1;
constexpr int OutputBinary = 1;
constexpr const char* OutputName = "splash.bin";

// The system JPEG library's functions that a decoding host calls.
struct JpegLibrary {
  void* handle = nullptr;
  decltype(&jpeg_std_error) stdError = nullptr;
  decltype(&jpeg_CreateDecompress) createDecompress = nullptr;
  decltype(&jpeg_stdio_src) stdioSource = nullptr;
  decltype(&jpeg_read_header) readHeader = nullptr;
  decltype(&jpeg_start_decompress) startDecompress = nullptr;
  decltype(&jpeg_read_scanlines) readScanlines = nullptr;
  decltype(&jpeg_finish_decompress) finishDecompress = nullptr;
  decltype(&jpeg_destroy_decompress) destroyDecompress = nullptr;
};

template <typename Fn>
bool Resolve(void* handle, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  return fn != nullptr;
}

bool LoadJpeg(const char* path, JpegLibrary& jpeg) {
  jpeg.handle = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
  return jpeg.handle != nullptr && Resolve(jpeg.handle, "jpeg_std_error", jpeg.stdError) &&
         Resolve(jpeg.handle, "jpeg_CreateDecompress", jpeg.createDecompress) &&
         Resolve(jpeg.handle, "jpeg_stdio_src", jpeg.stdioSource) &&
         Resolve(jpeg.handle, "jpeg_read_header", jpeg.readHeader) &&
         Resolve(jpeg.handle, "jpeg_start_decompress", jpeg.startDecompress) &&
         Resolve(jpeg.handle, "jpeg_read_scanlines", jpeg.readScanlines) &&
         Resolve(jpeg.handle, "jpeg_finish_decompress", jpeg.finishDecompress) &&
         Resolve(jpeg.handle, "jpeg_destroy_decompress", jpeg.destroyDecompress);
}

// FNV-1a over the decoded rows.
uint64_t Hash(uint64_t hash, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ULL;
  return hash;
}

// Decodes the image as a plain host does; prints the memory budget the library's memory
// module gave and the hash of the RGB rows. The library's error handler ends the process.
void Decode(const JpegLibrary& jpeg, const char* path) {
  FILE* in = std::fopen(path, "rb");
  if (in == nullptr) std::exit(1);
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg.stdError(&errors);
  jpeg.createDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
  jpeg.stdioSource(&cinfo, in);
  jpeg.readHeader(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg.startDecompress(&cinfo);
  std::vector<uint8_t> row(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
  uint64_t hash = 0xcbf29ce484222325ULL;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg.readScanlines(&cinfo, rows, 1);
    hash = Hash(hash, row.data(), row.size());
  }
  const long budget = cinfo.mem->max_memory_to_use;
  jpeg.finishDecompress(&cinfo);
  jpeg.destroyDecompress(&cinfo);
  std::fclose(in);
  std::printf("decode budget=%ld rgb=%016llx", budget, static_cast<unsigned long long>(hash));
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        names.insert(folder + "/" + entry->d_name);
      }
    }
    closedir(dir);
  }
  return names;
}

// The files of the current directory and the temporary folder.
std::set<std::string> Files(const std::string& temporary) {
  std::set<std::string> names = FilesIn(".");
  const std::set<std::string> inTemporary = FilesIn(temporary);
  names.insert(inTemporary.begin(), inTemporary.end());
  return names;
}

// Prints the files that are there now but were not before.
void PrintNewFiles(const std::set<std::string>& before, const std::set<std::string>& now) {
  std::printf(" files=");
  for (const std::string& name : now) {
    if (before.count(name) == 0) std::printf("%s,", name.c_str());
  }
  std::printf("\n");
}

bool WritePixels(const std::string& path, const std::vector<int>& pixels) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(pixels.data(), sizeof(int), pixels.size(), out) == pixels.size();
  return std::fclose(out) == 0 && written;
}

bool Convert(void* library, const char* image, int width, int height, const std::string& pixelsPath) {
  auto input = reinterpret_cast<InputFn>(dlsym(library, "ZadSplashInput"));
  auto output = reinterpret_cast<OutputFn>(dlsym(library, "ZadSplashOutput"));
  auto convert = reinterpret_cast<ConvertFn>(dlsym(library, "ConvertImage"));
  if (input == nullptr || output == nullptr || convert == nullptr) return false;
  std::vector<int> pixels(static_cast<size_t>(width) * height, -1);
  input(image, ImageJpeg);
  output(OutputName);
  std::printf("converted=%d\n", convert(OutputBinary, pixels.data()));
  return WritePixels(pixelsPath, pixels);
}

}  // namespace

// In sanitizer builds: the JPEG library has thread-local data, and this program loads it
// with dlopen; the leak checker of the installed sanitizer runtime then follows a bogus
// dynamic-TLS range at exit and crashes. Leaks are still checked, only without following
// __tls_get_addr. (Without the sanitizer runtime nothing calls this.)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv) {
  if (argc < 9) {
    std::fprintf(stderr,
                 "usage: %s <shared library> <jpeg library> <jpeg> <width> <height> <pixels> <temporary folder> "
                 "STEP...\n",
                 argv[0]);
    return 2;
  }
  const char* image = argv[3];
  const int width = std::atoi(argv[4]);
  const int height = std::atoi(argv[5]);
  const std::string pixels = argv[6];
  const std::string temporary = argv[7];
  setenv("TMPDIR", temporary.c_str(), 1);

  JpegLibrary jpeg;
  void* library = nullptr;
  for (int i = 8; i < argc; ++i) {
    const std::string step = argv[i];
    if (step == "load-jpeg") {
      if (!LoadJpeg(argv[2], jpeg)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], dlerror());
        return 1;
      }
    } else if (step == "load-library" || step == "load-library-global") {
      library = dlopen(argv[1], RTLD_NOW | (step == "load-library" ? RTLD_LOCAL : RTLD_GLOBAL));
      if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
      }
    } else if (step == "decode" && jpeg.handle != nullptr) {
      const std::set<std::string> before = Files(temporary);
      Decode(jpeg, image);
      PrintNewFiles(before, Files(temporary));
    } else if (step == "convert" && library != nullptr) {
      if (!Convert(library, image, width, height, pixels)) return 1;
    } else {
      std::fprintf(stderr, "step %s is unknown or needs a library loaded first\n", step.c_str());
      return 2;
    }
    std::fflush(stdout);
  }
  // Unloaded before exit, as a host does.
  if (library != nullptr) dlclose(library);
  if (jpeg.handle != nullptr) dlclose(jpeg.handle);
  return 0;
}
