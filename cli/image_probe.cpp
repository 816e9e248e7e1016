/*
 * Opens an image, judges its type from its content and lets the matching decoder read the header,
 * keeping a failed open (false) apart from a header that was not read (true, with infoRead left
 * false).
 */
#include "cli/image_probe.h"

#include <cerrno>
#include <memory>

#include "convert/image_converter.h"
#include "decoders/decoder_factory.h"
#include "exports/failure_reason.h"
#include "io/image_file.h"

namespace zad::cli {

bool ProbeImage(const std::string& path, ImageProbe& probe, std::string& error) {
  probe = ImageProbe{};
  ImageFile file;
  // Cleared so that a value left by an earlier call is not taken for the cause of a failed open.
  errno = 0;
  const bool opened = file.Open(path.c_str(), ModeRead | ModeBinary);
  error = InputOpenFailure(path.c_str(), opened, errno);
  if (!error.empty()) return false;
  probe.type = SniffFileType(file);
  std::unique_ptr<ImageConverter> decoder = CreateDecoder(probe.type);
  if (decoder != nullptr) probe.infoRead = decoder->ReadInfo(file, &probe.info);
  file.Close();
  return true;
}

}  // namespace zad::cli
