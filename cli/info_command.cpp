// zadsplash info: an image's type by content and what the decoder's information read
// reports of its header.
#include <cstdio>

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
  std::printf("%s: type %s, width %d, height %d, depth %d%s\n", path.c_str(), ImageTypeName(probe.type), probe.info.width,
              probe.info.height, probe.info.bitsPerPixel, probe.info.height < 0 ? " (rows stored top first)" : "");
  return ExitDone;
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  std::string error;
  if (!ParseArguments(args, InfoOptions, parsed, error)) return UsageError(Command, error);
  if (parsed.Has("help")) {
    std::fputs(InfoHelp, stdout);
    return ExitDone;
  }
  if (parsed.operands.empty()) return UsageError(Command, "no IMAGE given");
  int status = ExitDone;
  for (const std::string& path : parsed.operands) {
    if (DescribeImage(path) != ExitDone) status = ExitFailed;
  }
  return status;
}

}  // namespace zad::cli
