// zadsplash info: an image's type by content and what the decoder's information read
// reports of its header.
#include <cstdio>
#include <string>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/image_probe.h"
#include "cli/report.h"
#include "zadsplash.h"

namespace zad::cli {
namespace {

constexpr char Command[] = "info";

const std::vector<OptionDefinition> InfoOptions = {{"help", 'h', false}};

// The bits of one pixel, for every type; where the header states the bits of a sample
// (PNG), those as well: "24 (8 bits a sample)".
std::string DepthText(const ImageInfo& info) {
  if (info.samplesPerPixel == 0) return std::to_string(info.bitsPerPixel);
  return std::to_string(info.bitsPerPixel * info.samplesPerPixel) + " (" + std::to_string(info.bitsPerPixel) +
         (info.bitsPerPixel == 1 ? " bit" : " bits") + " a sample)";
}

// One line for the image, or the failure on standard error.
int DescribeImage(const std::string& path) {
  ImageProbe probe;
  std::string error;
  if (!ProbeImage(path, probe, error)) return Failed(Command, path, error);
  if (!IsImageType(probe.type)) return Failed(Command, path, "not a BMP, JPEG, PNG, GIF or WebP image");
  if (!probe.infoRead) {
    // The library's size query reads the same header and says what is wrong with it.
    int width = 0;
    int height = 0;
    ZadSplashInput(path.c_str(), probe.type);
    ZadSplashImageSize(&width, &height);
    return FailedAsTheLibrarySays(Command, ZadSplashLastError());
  }
  std::printf("%s: type %s, width %d, height %d, depth %s%s\n", path.c_str(), ImageTypeName(probe.type),
              probe.info.width, probe.info.height, DepthText(probe.info).c_str(),
              probe.info.height < 0 ? " (rows stored top first)" : "");
  return ExitDone;
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  if (const std::optional<int> stop = ReadCommandLine(Command, args, InfoOptions, InfoHelp, parsed)) return *stop;
  if (parsed.operands.empty()) return UsageError(Command, "no IMAGE given");
  int status = ExitDone;
  for (const std::string& path : parsed.operands) {
    if (DescribeImage(path) != ExitDone) status = ExitFailed;
  }
  return status;
}

}  // namespace zad::cli
