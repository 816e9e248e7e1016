#include "cli/image_probe.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "convert/image_converter.h"
#include "decoders/bmp_converter.h"
#include "decoders/jpeg_converter.h"
#include "decoders/png_converter.h"
#include "io/image_file.h"

namespace zad::cli {
namespace {

std::unique_ptr<ImageConverter> CreateDecoder(ImageKind kind) {
  switch (kind) {
    case ImageKind::Bmp:
      return std::make_unique<BmpConverter>(0);
    case ImageKind::Jpeg:
      return std::make_unique<JpegConverter>(0);
    case ImageKind::Png:
      return std::make_unique<PngConverter>(0);
    default:
      return nullptr;
  }
}

// The system's reason why path cannot be read, or empty when it can.
std::string OpenFailure(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) return std::strerror(EISDIR);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::strerror(errno);
  std::fclose(file);
  return "";
}

}  // namespace

bool ProbeImage(const std::string& path, ImageProbe& probe, std::string& error) {
  probe = ImageProbe{};
  if (path.size() >= ImageFilePathLimit) {
    error = "the path is " + std::to_string(path.size()) + " characters long; the library opens paths of up to " +
            std::to_string(ImageFilePathLimit - 1);
    return false;
  }
  error = OpenFailure(path);
  if (!error.empty()) return false;
  ImageFile file;
  if (!file.Open(path.c_str(), ModeRead | ModeBinary)) {
    error = "cannot be opened";
    return false;
  }
  probe.kind = KindFromSniffed(SniffFileType(file));
  std::unique_ptr<ImageConverter> decoder = CreateDecoder(probe.kind);
  if (decoder != nullptr) probe.infoRead = decoder->ReadInfo(file, &probe.info);
  file.Close();
  return true;
}

}  // namespace zad::cli
