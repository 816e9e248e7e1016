// zadsplash convert: converts an image through the library's exports, as a host does
// (the size query sizes the pixel array, the library's reason explains a failure), and
// describes the written file; with --verify it reads the file back and checks
// that it holds exactly the pixels the host received. C source is always read back,
// since its description names the bitmap's place in the file.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "cli/convert_request.h"
#include "cli/commands.h"
#include "cli/image_probe.h"
#include "cli/output_form.h"
#include "cli/preview_png.h"
#include "cli/report.h"
#include "cli/splash_file.h"
#include "cli/summary.h"
#include "convert/huge_pages.h"
#include "exports/image_dll.h"
#include "zadsplash.h"

namespace zad::cli {
namespace {

constexpr char Command[] = "convert";

// The kind of image that will be converted, or the reason the content refuses it.
bool CheckKind(const ConvertRequest& request, ImageKind found, std::string& error) {
  const bool stated = request.statedKind != ImageKind::Unknown;
  const std::string statedText = stated ? std::string(", not the stated ") + KindName(request.statedKind) : "";
  if (found == ImageKind::Unknown) {
    error = "the content is not a BMP, JPEG or PNG image" + statedText;
  } else if (found == ImageKind::Gif) {
    error = "the content is a GIF image, which the converter does not read" + statedText;
  } else if (stated && found != request.statedKind) {
    error = std::string("the content is a ") + KindTitle(found) + " image" + statedText;
  } else {
    return true;
  }
  return false;
}

}  // namespace

int RunConvert(const std::vector<std::string>& args) {
  ConvertRequest request;
  if (const std::optional<int> stop = ReadConvertRequest(args, request)) return *stop;
  if (request.output.size() >= SettingPathUnits) {
    return Failed(Command, request.output,
                  "the path is " + std::to_string(request.output.size()) +
                      " characters long; the library stores paths of up to " + std::to_string(SettingPathUnits - 1));
  }

  ImageProbe probe;
  std::string error;
  if (!ProbeImage(request.image, probe, error) || !CheckKind(request, probe.kind, error)) {
    return Failed(Command, request.image, error);
  }
  const ImageKind kind = probe.kind;
  ZadSplashInput(request.image.c_str(), KindImageType(kind));
  ZadSplashOutput(request.output.c_str());
  int width = 0;
  int height = 0;
  if (!ZadSplashImageSize(&width, &height)) return FailedAsTheLibrarySays(Command, ZadSplashLastError());

  // One entry per pixel, as the exports require, and only when the indices are used:
  // with a null array the library leaves the copy out.
  const bool indicesUsed = request.verify || !request.preview.empty();
  const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::unique_ptr<int32_t[]> pixels;
  if (indicesUsed) {
    pixels.reset(new (std::nothrow) int32_t[pixelCount]);
    if (pixels == nullptr) return Failed(Command, request.image, "not enough memory for its pixels");
    AdviseHugePages(pixels.get(), pixelCount * sizeof(int32_t));
  }
  GlobalImageDll().SetSymbolPrefix(request.symbolName.empty() ? nullptr : request.symbolName.c_str());
  if (!ConvertImage(static_cast<int>(request.form), pixels.get())) {
    return FailedAsTheLibrarySays(Command, ZadSplashLastError());
  }

  std::vector<uint8_t> indices;
  if (indicesUsed) {
    indices.resize(pixelCount);
    for (size_t i = 0; i < pixelCount; ++i) indices[i] = static_cast<uint8_t>(pixels[i]);
  }
  std::string description;
  if (request.verify || request.form == OutputForm::Source) {
    // C source is read back for its summary, which names the bitmap's place in the file.
    SplashFile written;
    if (ReadSplashFile(request.output, request.form, 0, written, error) != ReadFailure::None) {
      return Failed(Command, request.output, "written, but it does not read back: " + error);
    }
    // The file that a device receives must hold exactly the pixels that the host got.
    if (request.verify &&
        (written.record.width != width || written.record.height != height || written.indices != indices)) {
      return Failed(Command, request.output, "internal error: the written bitmap differs from the converted pixels");
    }
    description = DescribeFile(written);
  } else {
    description = DescribeWritten(request.form, GlobalImageDll().LastWritten());
  }
  pixels.reset();
  if (!request.preview.empty() &&
      !WritePreviewPng(request.preview, static_cast<uint32_t>(width), static_cast<uint32_t>(height), indices, error)) {
    return Failed(Command, request.preview, "cannot write the preview: " + error);
  }

  std::string summary = request.image + " (" + KindTitle(kind) + ", " + std::to_string(width) + " x " +
                        std::to_string(height) + ") -> " + request.output + ": " + description;
  if (!request.preview.empty()) summary += "; preview " + request.preview;
  if (!request.quiet) std::printf("%s\n", summary.c_str());
  return ExitDone;
}

}  // namespace zad::cli
