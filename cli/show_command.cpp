// zadsplash show: reads a converted file back into its picture and writes it as a PNG.
#include <cstdio>
#include <new>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/output_form.h"
#include "cli/preview_png.h"
#include "cli/report.h"
#include "cli/summary.h"
#include "readers/splash_file.h"

namespace zad::cli {
namespace {

constexpr char Command[] = "show";

// The options whose Value RunShow reads carry true; quiet, which is only asked for with Has,
// carries false.
const std::vector<OptionDefinition> ShowOptions = {
    {"output", 'o', true},
    {"format", 'f', true},
    {"index", 'i', true},
    {"quiet", 'q', false},
    {"help", 'h', false},
};

// A bitmap number counted from 1.
bool ParseIndex(const std::string& text, size_t& index) {
  // Nine digits at most stay below 2^32, so std::stoul cannot overflow even where unsigned long
  // has 32 bits, as on Windows.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  index = std::stoul(text);
  return index > 0;
}

}  // namespace

int RunShow(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  // A value means that the command ends here with that exit code; an empty optional lets it go on.
  if (const std::optional<int> stop = ReadCommandLine(Command, args, ShowOptions, ShowHelp, parsed)) return *stop;
  std::string error;
  if (parsed.operands.size() != 1) {
    return UsageError(Command, parsed.operands.empty() ? "no FILE given" : "more than one FILE given");
  }
  if (!parsed.Has("output")) return UsageError(Command, "no preview given (-o PREVIEW.png)");
  const std::string& path = parsed.operands[0];
  OutputForm form;
  // Comes before the look at --index, which needs the form. Without --format a null pointer is
  // passed beside the path.
  if (!ChooseForm(parsed.Has("format") ? &parsed.Value("format") : nullptr, path, form, error)) return UsageError(Command, error);
  // 0 stands for no number given; ParseIndex refuses 0, so the user cannot ask for it.
  size_t index = 0;
  if (parsed.Has("index")) {
    if (!ParseIndex(parsed.Value("index"), index)) {
      return UsageError(Command, "--index takes a bitmap number from 1, not '" + parsed.Value("index") + "'");
    }
    if (form != OutputForm::Source) return UsageError(Command, "--index applies to C source only");
  }

  readers::SplashFile file;
  // A bitmap number that the file does not have counts as a mistake in the command line (exit code
  // 2), a damaged file as a failed read (exit code 1).
  switch (readers::ReadSplashFile(path, form, index, file, error)) {
    case readers::ReadFailure::None:
      break;
    case readers::ReadFailure::NoSuchRun:
      return UsageError(Command, path + ": " + error);
    case readers::ReadFailure::Damaged:
      return Failed(Command, path, error);
  }
  // WritePreviewPng would refuse an empty bitmap too, but its failure is reported about the
  // preview; asked here, the message names the file that was read.
  if (file.record.width == 0 || file.record.height == 0) {
    return Failed(Command, path,
                  "nothing to draw: the bitmap is " + std::to_string(file.record.width) + " x " +
                      std::to_string(file.record.height) + " pixels");
  }
  const std::string& preview = parsed.Value("output");
  bool drawn = false;
  // Running out of memory while drawing becomes an ordinary failure with a message and exit code
  // 1.
  try {
    drawn = WritePreviewPng(preview, file.record.width, file.record.height, file.indices, error);
  } catch (const std::bad_alloc&) {
    error = "not enough memory";
  }
  if (!drawn) return Failed(Command, preview, "cannot write the preview: " + error);
  // The summary goes to standard output, and only once the preview is complete.
  if (!parsed.Has("quiet")) {
    std::printf("%s: %s; preview %s\n", path.c_str(), DescribeFile(file).c_str(), preview.c_str());
  }
  return ExitDone;
}

}  // namespace zad::cli
