#include "cli/convert_request.h"

#include <cstdio>

#include "cli/arguments.h"
#include "cli/file_identity.h"
#include "cli/help_text.h"
#include "cli/report.h"
#include "exports/output_writers.h"

namespace zad::cli {
namespace {

constexpr char Command[] = "convert";

const std::vector<OptionDefinition> ConvertOptions = {
    {"output", 'o', true}, {"format", 'f', true}, {"type", 't', true},   {"preview", 'p', true},
    {"verify", 0, false},  {"quiet", 'q', false}, {"force", 0, false},   {"name", 'n', true},
    {"help", 'h', false},
};

// A file the run would write that is already another file of the command: an input
// image, or the output for the preview. Refused unless --force, since the user would
// lose that file.
std::optional<int> RefuseOverwrite(const ConvertRequest& request) {
  if (request.force) return std::nullopt;
  const char* hint = " (give --force to replace it)";
  if (SameFile(request.output, request.image)) {
    return UsageError(Command, "the output " + request.output + " is the image " + request.image + hint);
  }
  if (request.preview.empty()) return std::nullopt;
  if (SameFile(request.preview, request.image)) {
    return UsageError(Command, "the preview " + request.preview + " is the image " + request.image + hint);
  }
  if (SameFile(request.preview, request.output)) {
    return UsageError(Command, "the preview " + request.preview + " is the output " + request.output + hint);
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> ReadConvertRequest(const std::vector<std::string>& args, ConvertRequest& request) {
  ParsedArguments parsed;
  std::string error;
  if (!ParseArguments(args, ConvertOptions, parsed, error)) return UsageError(Command, error);
  if (parsed.Has("help")) {
    std::fputs(ConvertHelp, stdout);
    return ExitDone;
  }
  if (parsed.operands.size() != 1) {
    return UsageError(Command, parsed.operands.empty() ? "no IMAGE given" : "more than one IMAGE given");
  }
  if (!parsed.Has("output")) return UsageError(Command, "no OUTPUT given (-o OUTPUT)");
  request.image = parsed.operands[0];
  request.output = parsed.Value("output");
  if (!ChooseForm(parsed.Has("format") ? &parsed.Value("format") : nullptr, request.output, request.form, error)) {
    return UsageError(Command, error);
  }
  if (parsed.Has("type") && !KindFromName(parsed.Value("type"), request.statedKind)) {
    return UsageError(Command, "unknown type '" + parsed.Value("type") + "' (bmp, jpeg or png)");
  }
  if (parsed.Has("name")) {
    request.symbolName = parsed.Value("name");
    if (!IsSymbolPrefix(request.symbolName.c_str())) {
      return UsageError(Command, "--name takes a C identifier of 1 to " + std::to_string(MaxSymbolPrefix) +
                                     " letters, digits and '_', not starting with a digit, not '" +
                                     request.symbolName + "'");
    }
    if (request.form != OutputForm::Source) return UsageError(Command, "--name applies to C source only");
  }
  if (parsed.Has("preview")) request.preview = parsed.Value("preview");
  request.verify = parsed.Has("verify");
  request.quiet = parsed.Has("quiet");
  request.force = parsed.Has("force");
  return RefuseOverwrite(request);
}

}  // namespace zad::cli
