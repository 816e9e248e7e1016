#include "cli/image_probe.h"

#include <cerrno>
#include <memory>

#include "convert/image_converter.h"
#include "decoders/bmp_converter.h"
#include "decoders/jpeg_converter.h"
#include "decoders/png_converter.h"
#include "exports/failure_reason.h"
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

}  // namespace

bool ProbeImage(const std::string& path, ImageProbe& probe, std::string& error) {
  probe = ImageProbe{};
  ImageFile file;
  errno = 0;
  const bool opened = file.Open(path.c_str(), ModeRead | ModeBinary);
  error = InputOpenFailure(path.c_str(), opened, errno);
  if (!error.empty()) return false;
  probe.kind = KindFromSniffed(SniffFileType(file));
  std::unique_ptr<ImageConverter> decoder = CreateDecoder(probe.kind);
  if (decoder != nullptr) probe.infoRead = decoder->ReadInfo(file, &probe.info);
  file.Close();
  return true;
}

}  // namespace zad::cli
