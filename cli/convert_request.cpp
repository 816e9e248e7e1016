/*
 * Turns the arguments of one conversion command into a checked ConvertRequest. ReadConvertRequest
 * runs the helpers in turn over a shared ParsedArguments; each returns an empty optional to go on,
 * or an exit code that is passed straight up and ends the run. MakeJobs comes first because it
 * settles the jobs and the output form, which the checks on names, headers and C source options
 * then read. RefuseOverwrites comes last, since it compares the paths of the finished request and
 * needs to know whether --force was given.
 */
#include "cli/convert_request.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "cli/arguments.h"
#include "cli/file_identity.h"
#include "cli/help_text.h"
#include "cli/output_delivery.h"
#include "cli/preparation_arguments.h"
#include "cli/report.h"
#include "cli/symbol_names.h"
#include "prepare/dither_selection.h"
#include "exports/output_writers.h"

namespace zad::cli {
namespace {

constexpr char Command[] = "convert";

// The largest budget taken: far beyond any flash, small enough for any arithmetic.
constexpr uint64_t MaxByteCount = uint64_t{1} << 40;

// Each entry holds the long name, the short letter (0 for none) and whether a value follows. An
// option that the helpers below read with Value needs true here; one that is only asked about with
// Has carries false.
const std::vector<OptionDefinition> ConvertOptions = {
    {"output", 'o', true},  {"output-dir", 'O', true}, {"format", 'f', true}, {"type", 't', true},
    {"preview", 'p', true}, {"verify", 0, false},      {"quiet", 'q', false}, {"force", 0, false},
    {"name", 'n', true},    {"max-size", 0, true},     {"dither", 0, true},   {"dither-strength", 0, true},
    {"background", 0, true}, {"fit", 0, true},         {"fill", 0, true},     {"resize", 0, true},
    {"rotate", 0, true},    {"flip", 0, true},         {"no-upscale", 0, false}, {"scale-filter", 0, true},
    {"help", 'h', false},
    // Warnings, and C output that fits a build.
    {"strict", 0, false},   {"replace", 0, false},     {"header", 0, true},
};

// One job for each image: DIR/NAME.EXT, NAME the image's file name without its
// extension.
std::optional<int> MakeFolderJobs(const std::vector<std::string>& images, const std::string& folder,
                                  OutputForm form, std::vector<ConvertJob>& jobs) {
  // With an error code passed in, is_directory does not throw: a path that cannot be examined
  // counts as no folder and gets the same refusal.
  std::error_code ignored;
  if (!std::filesystem::is_directory(folder, ignored)) {
    return UsageError(Command, "the output folder " + folder + " does not exist (-O DIR)");
  }
  for (const std::string& image : images) {
    if (image == StandardStream) {
      return UsageError(Command, "standard input (-) gives no name for a file in " + folder + "; convert it with -o");
    }
    // stem drops the folder and the last extension only: shots/logo.v2.png gives logo.v2. So a.png
    // and a.jpg both ask for the same output here; RefuseOverwrites catches that once all jobs are
    // known.
    const std::string name = std::filesystem::path(image).stem().string();
    // A path that ends in a slash has no last component, so its stem is empty.
    if (name.empty()) return UsageError(Command, "'" + image + "' gives no file name for its output");
    jobs.push_back(ConvertJob{image, (std::filesystem::path(folder) / (name + FormExtension(form))).string(), "", ""});
  }
  return std::nullopt;
}

// The outputs and the preview, named as the user gave them; -o or -O DIR, never both.
std::optional<int> MakeJobs(const ParsedArguments& parsed, ConvertRequest& request) {
  const std::vector<std::string>& images = parsed.operands;
  if (images.empty()) return UsageError(Command, "no IMAGE given");
  const bool toFile = parsed.Has("output");
  const bool toFolder = parsed.Has("output-dir");
  if (toFile && toFolder) return UsageError(Command, "give -o OUTPUT or -O DIR, not both");
  if (!toFile && !toFolder) return UsageError(Command, "no OUTPUT given (-o OUTPUT, or -O DIR)");
  std::string error;
  // Points into parsed, which outlives this call; null means that --format was not given, and
  // ChooseForm is told so in the same way.
  const std::string* stated = parsed.Has("format") ? &parsed.Value("format") : nullptr;
  if (toFolder) {
    if (parsed.Has("preview")) return UsageError(Command, "--preview takes one IMAGE converted with -o");
    // A folder has no file name from which to choose a form, so a batch without --format is
    // written as hex. The form must be settled before the jobs are made, because it supplies their
    // extension.
    if (stated == nullptr) {
      request.form = OutputForm::Hex;
    } else if (!FormFromName(*stated, request.form)) {
      return UsageError(Command, UnknownFormatError(*stated));
    }
    return MakeFolderJobs(images, parsed.Value("output-dir"), request.form, request.jobs);
  }
  if (images.size() > 1) return UsageError(Command, "several IMAGEs need -O DIR (one output file each)");
  const std::string& output = parsed.Value("output");
  // Checked ahead of ChooseForm, since "-" has no extension that could tell the form.
  if (output == StandardStream && stated == nullptr) {
    return UsageError(Command, "standard output (-o -) needs --format (source, binary or hex)");
  }
  if (!ChooseForm(stated, output, request.form, error)) return UsageError(Command, error);
  request.jobs.push_back(ConvertJob{images[0], output, parsed.Has("preview") ? parsed.Value("preview") : "", ""});
  return std::nullopt;
}

// ---- Warnings, and C output that fits a build ---------------------------------------

// The header is a file of its own: never an image, an output or a preview of the command.
std::optional<int> RefuseHeaderOverwrites(const ConvertRequest& request) {
  if (request.header.empty()) return std::nullopt;
  for (const ConvertJob& job : request.jobs) {
    // Pointers keep the list from copying three strings for each job. An empty preview and "-" are
    // skipped because neither is a path to compare.
    for (const std::string* file : {&job.image, &job.output, &job.preview}) {
      if (!file->empty() && *file != StandardStream && SameFile(request.header, *file)) {
        return UsageError(Command, "the header " + request.header + " is " + *file + ", a file of the conversion");
      }
    }
  }
  return std::nullopt;
}

// Each bitmap of a batch of C source named from its image's file name, so that the
// files compile together; two images whose names would be one are refused.
std::optional<int> NameBatchBitmaps(ConvertRequest& request) {
  // Holds pointers into request.jobs, so no job may be added or removed while this map is in use.
  std::map<std::string, const ConvertJob*> named;
  for (ConvertJob& job : request.jobs) {
    job.symbolName = SymbolPrefixFromName(std::filesystem::path(job.image).stem().string());
    // emplace leaves an entry that is already there untouched and returns it, so on a clash
    // earlier is the first image with this name, and the message can give both. For a.png and
    // a.jpg the second emplace fails; the same image listed twice fails likewise.
    const auto [earlier, first] = named.emplace(job.symbolName, &job);
    if (!first) {
      return UsageError(Command, job.image + " and " + earlier->second->image + " would both name their bitmap " +
                                     job.symbolName + "; rename one, or convert them apart");
    }
  }
  return std::nullopt;
}

// Needs the form and the jobs from MakeJobs. The options are copied first and judged afterwards,
// so a refusal can leave request partly filled; the caller stops then and does not use it.
std::optional<int> ReadBuildOptions(const ParsedArguments& parsed, ConvertRequest& request) {
  request.strict = parsed.Has("strict");
  request.replace = parsed.Has("replace");
  if (parsed.Has("header")) request.header = parsed.Value("header");
  const bool source = request.form == OutputForm::Source;
  if (request.replace && !source) return UsageError(Command, "--replace applies to C source only");
  if (parsed.Has("header")) {
    if (!source) return UsageError(Command, "--header applies to C source only");
    // An empty header means none in the request, so an explicitly empty value has to be refused
    // here or the option would be dropped without a word.
    if (request.header.empty() || request.header == StandardStream) {
      return UsageError(Command, "--header takes the path of the header file to write");
    }
    if (parsed.Has("name") && request.jobs.size() > 1) {
      return UsageError(Command, "--name gives every bitmap of the batch the same names, which one header cannot "
                                 "declare; leave it out to name each from its image");
    }
  }
  // Goes by -O and not by the number of jobs, so a batch of one image is named from its file too.
  // With --name the jobs keep their empty symbolName and the request's prefix stands.
  if (source && parsed.Has("output-dir") && !parsed.Has("name")) return NameBatchBitmaps(request);
  return std::nullopt;
}

// A file the run would write that is already another file of the command: an input
// image, or the output for the preview, refused unless --force since the user would
// lose that file; and two images whose outputs would be one file, always refused.
std::optional<int> RefuseOverwrites(const ConvertRequest& request) {
  const char* hint = " (give --force to replace it)";
  std::map<std::string, const ConvertJob*> outputs;
  for (const ConvertJob& job : request.jobs) {
    const bool toStream = job.output == StandardStream;
    // Keyed by FileKey rather than by the text, so out/a.hex and ./out/a.hex count as one output.
    // Standard output is left out, being no file.
    if (!toStream && !outputs.emplace(FileKey(job.output), &job).second) {
      return UsageError(Command, job.image + " and " + outputs[FileKey(job.output)]->image + " would both be written to " +
                                     job.output);
    }
    // Stands after the test for shared outputs, so --force lifts only the refusals that follow in
    // this loop.
    if (request.force) continue;
    // Each output is held against the images of all jobs, not just its own: in a batch, the output
    // of the first job could replace the image that the third has yet to read.
    for (const ConvertJob& input : request.jobs) {
      if (input.image == StandardStream) continue;
      if (!toStream && SameFile(job.output, input.image)) {
        return UsageError(Command, "the output " + job.output + " is the image " + input.image + hint);
      }
      if (!job.preview.empty() && SameFile(job.preview, input.image)) {
        return UsageError(Command, "the preview " + job.preview + " is the image " + input.image + hint);
      }
    }
    if (!job.preview.empty() && !toStream && SameFile(job.preview, job.output)) {
      return UsageError(Command, "the preview " + job.preview + " is the output " + job.output + hint);
    }
  }
  // Reached with --force as well, so the header may not replace a file of the conversion even
  // then.
  return RefuseHeaderOverwrites(request);
}

std::optional<int> ReadSymbolName(const ParsedArguments& parsed, ConvertRequest& request) {
  if (!parsed.Has("name")) return std::nullopt;
  request.symbolName = parsed.Value("name");
  // The name is judged before the form, so a malformed name is reported as such even where --name
  // would not apply at all.
  if (!IsSymbolPrefix(request.symbolName.c_str())) {
    return UsageError(Command, "--name takes a C identifier of 1 to " + std::to_string(MaxSymbolPrefix) +
                                   " letters, digits and '_', not starting with a digit, not '" + request.symbolName +
                                   "'");
  }
  if (request.form != OutputForm::Source) return UsageError(Command, "--name applies to C source only");
  return std::nullopt;
}

// --dither and --dither-strength.
std::optional<int> ReadDither(const ParsedArguments& parsed, Preparation& preparation) {
  DitherChoice& dither = preparation.settings.dither;
  if (parsed.Has("dither")) {
    const std::string& mode = parsed.Value("dither");
    // Default stands for no --dither given, and the strength check below relies on that, so a name
    // that maps to it is refused like an unknown one.
    if (!DitherModeFromName(mode, dither.mode) || dither.mode == DitherMode::Default) {
      return UsageError(Command, "--dither takes fs, none, ordered or auto, not '" + mode + "'");
    }
  }
  if (parsed.Has("dither-strength")) {
    const std::string& text = parsed.Value("dither-strength");
    // The tests run from left to right, and the earlier ones protect stoi: at most three
    // characters, all digits, cannot make it throw or overflow. "1000" fails by length and "-5" by
    // its sign, while "007" passes as 7.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(text) > FullDitherStrength) {
      return UsageError(Command, "--dither-strength takes a percentage from 0 to 100, not '" + text + "'");
    }
    // The mode has already been read above, so the two options may come in either order on the
    // command line.
    if (dither.mode == DitherMode::Default || dither.mode == DitherMode::None) {
      return UsageError(Command, "--dither-strength needs --dither fs, ordered or auto");
    }
    dither.strength = std::stoi(text);
  }
  return std::nullopt;
}

// --fit, --fill or --resize, and the flags of the geometry.
std::optional<int> ReadGeometry(const ParsedArguments& parsed, Preparation& preparation) {
  PreparationSettings& settings = preparation.settings;
  const struct {
    const char* option;
    GeometryMode mode;
  } modes[] = {{"fit", GeometryMode::Fit}, {"fill", GeometryMode::Fill}, {"resize", GeometryMode::Resize}};
  for (const auto& m : modes) {
    if (!parsed.Has(m.option)) continue;
    // Scales() turns true once an earlier round of this loop has set a mode, which is how a second
    // of the three options is noticed.
    if (settings.Scales()) return UsageError(Command, "give one of --fit, --fill and --resize");
    // Parsed into a local first, so the settings take mode, width and height together and only
    // from a valid text.
    ImageSize size;
    if (!ParseImageSize(parsed.Value(m.option), size)) {
      return UsageError(Command, std::string("--") + m.option +
                                     " takes a size WxH, each from 1 to 65535 and at most 2^30 pixels, not '" +
                                     parsed.Value(m.option) + "'");
    }
    settings.geometry = m.mode;
    settings.width = size.width;
    settings.height = size.height;
  }
  if (parsed.Has("rotate")) {
    const std::string& turn = parsed.Value("rotate");
    // Looked up as text, so only these exact spellings match: "090" and "0" are refused.
    const std::map<std::string, uint32_t> turns = {
        {"90", GeometryRotate90}, {"180", GeometryRotate180}, {"270", GeometryRotate270}};
    const auto flag = turns.find(turn);
    if (flag == turns.end()) return UsageError(Command, "--rotate takes 90, 180 or 270 (degrees clockwise), not '" + turn + "'");
    settings.geometryFlags |= flag->second;
  }
  if (parsed.Has("flip")) {
    const std::string& flip = parsed.Value("flip");
    if (flip != "h" && flip != "v" && flip != "hv" && flip != "vh") {
      return UsageError(Command, "--flip takes h (left to right), v (top to bottom) or hv, not '" + flip + "'");
    }
    // Each letter sets its own flag, so hv and vh come to the same result. The flags are added to
    // those of --rotate, not put in their place.
    if (flip.find('h') != std::string::npos) settings.geometryFlags |= GeometryFlipH;
    if (flip.find('v') != std::string::npos) settings.geometryFlags |= GeometryFlipV;
  }
  if (parsed.Has("no-upscale")) {
    // Must follow the loop over the modes, which sets the geometry tested here.
    if (settings.geometry != GeometryMode::Fit && settings.geometry != GeometryMode::Fill) {
      return UsageError(Command, "--no-upscale applies to --fit and --fill");
    }
    settings.geometryFlags |= GeometryNoUpscale;
  }
  if (parsed.Has("scale-filter")) {
    const std::string& filter = parsed.Value("scale-filter");
    if (filter != "smooth" && filter != "nearest") {
      return UsageError(Command, "--scale-filter takes smooth or nearest, not '" + filter + "'");
    }
    if (!settings.Scales()) return UsageError(Command, "--scale-filter applies to --fit, --fill and --resize");
    // Smooth sets no flag: it is what the absence of GeometryNearest means.
    if (filter == "nearest") settings.geometryFlags |= GeometryNearest;
  }
  return std::nullopt;
}

std::optional<int> ReadPreparation(const ParsedArguments& parsed, Preparation& preparation) {
  if (const std::optional<int> stop = ReadDither(parsed, preparation)) return stop;
  PreparationSettings& settings = preparation.settings;
  if (parsed.Has("background")) {
    if (!ParseColour(parsed.Value("background"), settings.background)) {
      return UsageError(Command, "--background takes a colour #RRGGBB, not '" + parsed.Value("background") + "'");
    }
    // Records that the colour was given, which the value cannot show by itself, as every colour,
    // black included, is a valid choice.
    settings.backgroundSet = true;
  }
  if (const std::optional<int> stop = ReadGeometry(parsed, preparation)) return stop;
  return std::nullopt;
}

}  // namespace

// Splits the text into leading digits and a suffix. "64K" gives the digits 64 and the unit 1024,
// so 65536; "1.5M" is refused because its suffix would be ".5M". On false, bytes keeps its old
// value.
bool ParseByteCount(const std::string& text, uint64_t& bytes) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // The limit on digits also keeps stoull below from overflowing.
  if (digits == 0 || digits > 13) return false;  // 13 digits hold any count up to 2^40
  const std::string suffix = text.substr(digits);
  uint64_t unit = 1;
  if (suffix == "K" || suffix == "k") {
    unit = 1024;
  } else if (suffix == "M" || suffix == "m") {
    unit = 1024 * 1024;
  } else if (!suffix.empty()) {
    return false;
  }
  const uint64_t count = std::stoull(text.substr(0, digits));
  // Dividing the limit instead of multiplying the count avoids overflow before the test. With K
  // the largest count is 2^40 / 1024 = 1073741824; one more is refused.
  if (count == 0 || count > MaxByteCount / unit) return false;
  bytes = count * unit;
  return true;
}

std::optional<int> ReadConvertRequest(const std::vector<std::string>& args, ConvertRequest& request) {
  ParsedArguments parsed;
  if (const std::optional<int> stop = ReadCommandLine(Command, args, ConvertOptions, ConvertHelp, parsed)) return stop;
  if (const std::optional<int> stop = MakeJobs(parsed, request)) return stop;
  size_t fromInput = 0;
  for (const ConvertJob& job : request.jobs) fromInput += job.image == StandardStream ? 1 : 0;
  if (fromInput > 1) return UsageError(Command, "standard input (-) can be read only once");
  if (parsed.Has("type") && !ImageTypeFromName(parsed.Value("type"), request.statedType)) {
    return UsageError(Command, "unknown type '" + parsed.Value("type") + "' (bmp, jpeg, png, gif or webp)");
  }
  if (const std::optional<int> stop = ReadSymbolName(parsed, request)) return stop;
  if (const std::optional<int> stop = ReadBuildOptions(parsed, request)) return stop;
  if (parsed.Has("max-size")) {
    uint64_t bytes = 0;
    if (!ParseByteCount(parsed.Value("max-size"), bytes)) {
      return UsageError(Command, "--max-size takes a byte count from 1, with K or M for 1024 or 1024 x 1024, not '" +
                                     parsed.Value("max-size") + "'");
    }
    request.maxRecordBytes = bytes;
  }
  if (const std::optional<int> stop = ReadPreparation(parsed, request.preparation)) return stop;
  // The budget also steers the automatic dither; one of 4 GiB or more bounds no record.
  if (request.maxRecordBytes) {
    // The setting has 32 bits. A plain cast would turn 4096M, which is 2^32, into 0; the minimum
    // makes it 4294967295 instead, while request.maxRecordBytes keeps the full figure.
    request.preparation.settings.maxRecordBytes =
        static_cast<uint32_t>(std::min<uint64_t>(*request.maxRecordBytes, UINT32_MAX));
  }
  request.verify = parsed.Has("verify");
  request.quiet = parsed.Has("quiet");
  request.force = parsed.Has("force");
  return RefuseOverwrites(request);
}

}  // namespace zad::cli
