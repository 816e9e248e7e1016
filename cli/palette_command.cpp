// zadsplash palette: writes the system palette, as the library gives it to hosts
// (ZadSplashPalette), in a form that painting programs load.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/output_delivery.h"
#include "cli/palette_files.h"
#include "cli/preview_png.h"
#include "cli/report.h"
#include "readers/splash_file.h"
#include "zadsplash.h"

namespace zad::cli {
namespace {

constexpr char Command[] = "palette";

const std::vector<OptionDefinition> PaletteOptions = {
    {"output", 'o', true},
    {"format", 'f', true},
    {"quiet", 'q', false},
    {"help", 'h', false},
};

// An overload beside the FormTitle for OutputForm that output_delivery.h brings in; the
// parameter's type picks between them.
const char* FormTitle(PaletteForm form) {
  switch (form) {
    case PaletteForm::Gimp: return "GIMP palette";
    case PaletteForm::Adobe: return "Adobe colour table";
    case PaletteForm::Swatch: return "PNG swatch";
    case PaletteForm::Text: return "text";
  }
  return "";
}

// The palette's bytes into an open stream; false with the reason.
bool WritePalette(std::FILE* file, PaletteForm form, const PaletteColours& colours, std::string& error) {
  // The swatch must branch off here: PaletteFileBytes returns an empty string for it, which would
  // be written as an empty file and count as success.
  if (form == PaletteForm::Swatch) {
    // 16 columns of 16 pixels make a square of 256 by 256.
    constexpr uint32_t side = SwatchColumns * SwatchCell;
    return WritePreviewPng(file, side, side, SwatchIndices(colours.size() / 3), error);
  }
  const std::string bytes = PaletteFileBytes(form, colours);
  // Output is buffered, so a full disk may show only when the stream is flushed or closed; the
  // callers check that step too.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

// To the file at path, which is removed again when it cannot be written whole.
bool WritePaletteFile(const std::string& path, PaletteForm form, const PaletteColours& colours, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = readers::OpenFailureReason(path, errno);
    return false;
  }
  bool written = WritePalette(file, form, colours, error);
  // The close comes first in the condition so that it happens even after a failed write; the test
  // of written then keeps the earlier reason from being overwritten.
  if (std::fclose(file) != 0 && written) {
    error = std::strerror(errno);
    written = false;
  }
  // Removed only after the close, since Windows refuses to delete a file that the C run-time holds
  // open.
  if (!written) std::remove(path.c_str());
  return written;
}

}  // namespace

// Settles the arguments before any output is opened, so a usage error leaves an existing file
// untouched. The palette is then fetched, written and reported.
int RunPalette(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  if (const std::optional<int> stop = ReadCommandLine(Command, args, PaletteOptions, PaletteHelp, parsed)) return *stop;
  std::string error;
  if (!parsed.operands.empty()) return UsageError(Command, "takes no operand, only -o FILE");
  if (!parsed.Has("output")) return UsageError(Command, "no output given (-o FILE)");
  const std::string& output = parsed.Value("output");
  const bool toStandardOutput = output == StandardStream;
  // Left unset here: each branch below either sets it or returns.
  PaletteForm form;
  // A stated format takes precedence over the extension, so "-f txt -o a.png" writes text.
  if (parsed.Has("format")) {
    if (!PaletteFormFromName(parsed.Value("format"), form)) {
      return UsageError(Command, "unknown format '" + parsed.Value("format") + "' (gpl, act, png or txt)");
    }
  } else if (toStandardOutput) {
    // The name "-" has no extension to tell the form from.
    return UsageError(Command, "standard output needs --format (gpl, act, png or txt)");
  } else if (!PaletteFormFromExtension(output, form)) {
    return UsageError(Command,
                      "cannot tell the form of '" + output + "' from its extension (.gpl, .act, .png, .txt); give --format");
  }

  // The call with null only asks for the number of colours; the second call fills the buffer. Each
  // colour takes three bytes, so 16 colours would need 48.
  PaletteColours colours(static_cast<size_t>(ZadSplashPalette(nullptr)) * 3);
  ZadSplashPalette(colours.data());
  // Standard output is flushed but left open, while WritePaletteFile closes the file it opened.
  const bool written = toStandardOutput ? WritePalette(stdout, form, colours, error) && std::fflush(stdout) == 0
                                        : WritePaletteFile(output, form, colours, error);
  if (!written) return Failed(Command, toStandardOutput ? "standard output" : output, "cannot be written: " + error);
  if (!parsed.Has("quiet")) {
    // When the palette itself goes to standard output, the summary moves to standard error so that
    // it does not end up among the palette's bytes.
    std::fprintf(toStandardOutput ? stderr : stdout, "system palette (%zu colours) -> %s: %s\n", colours.size() / 3,
                 toStandardOutput ? "standard output" : output.c_str(), FormTitle(form));
  }
  return ExitDone;
}

}  // namespace zad::cli
