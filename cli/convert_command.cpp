// zadsplash convert: converts images through the library's exports, as a host does
// (the size query sizes the pixel array, the library's reason explains a failure, its
// warning tells a conversion of damaged or partial data), and describes each written
// file from what the library reports of it (for C source the bitmap's place in the
// file, as the append counted it); with --verify it reads the file back and checks that
// it holds exactly the pixels the host received, and with --header it reads the C
// source back to declare its bitmaps.
//
// The library reads and writes paths only. Standard input is kept in a temporary file
// for it (once its first bytes show an image); a conversion with a flash budget, or for
// standard output, a pipe or a device, is written to a temporary file first and goes to
// its place only when it is complete and within the budget, so that a refused record
// leaves no file behind and a pipe is never read back; so is one that --strict may
// refuse for a warning, and a C source that --replace puts in the place of the file.
// The temporary files have no name (cli/temporary_file.h): whatever ends the program,
// none is left behind.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "cli/bitmap_header.h"
#include "cli/convert_request.h"
#include "cli/file_identity.h"
#include "cli/output_delivery.h"
#include "cli/temporary_file.h"
#include "cli/commands.h"
#include "cli/image_probe.h"
#include "cli/output_form.h"
#include "cli/preview_png.h"
#include "cli/report.h"
#include "cli/summary.h"
#include "convert/bitmap_frame.h"
#include "convert/image_converter.h"
#include "convert/read_warnings.h"
#include "exports/failure_reason.h"
#include "exports/image_dll.h"
#include "exports/output_writers.h"
#include "convert/dither_search.h"
#include "exports/source_placement.h"
#include "prepare/dither_selection.h"
#include "platform/huge_pages.h"
#include "readers/splash_file.h"
#include "zadsplash.h"

namespace zad::cli {
namespace {

constexpr char Command[] = "convert";

// The type of image that will be converted, or the reason the content refuses it, in
// the library's words: a type stated with --type must be the content's.
bool CheckType(const ConvertRequest& request, int32_t found, std::string& error) {
  error = ContentTypeReason(found, request.statedType != ImageUnknown ? request.statedType : ImageAuto);
  return error.empty();
}

// How the user names standard input and output in messages.
constexpr char StandardInputName[] = "standard input";
constexpr char StandardOutputName[] = "standard output";

// The files of one conversion: the user's names for messages, and the paths that the
// library reads and writes (temporary files where the user's are streams).
struct JobFiles {
  std::string image;
  std::string imagePath;
  std::string output;
  std::string outputPath;
  bool staged = false;  // written to outputPath first, then delivered to output
  std::string stagingFolder;  // the temporary folder of outputPath
};

// The library's words about a file ("PATH: ..."), about the files as the user named
// them: where the library worked on a temporary file, they name the user's stream
// instead, and for an output written there first, the temporary folder.
std::string AboutUsersFiles(const JobFiles& files, std::string words) {
  const std::string imagePrefix = files.imagePath + ":";
  const std::string outputPrefix = files.outputPath + ":";
  if (files.imagePath != files.image && words.compare(0, imagePrefix.size(), imagePrefix) == 0) {
    words.replace(0, files.imagePath.size(), files.image);
  } else if (files.staged && words.compare(0, outputPrefix.size(), outputPrefix) == 0) {
    words = files.output + ": its temporary copy in the temporary folder " + files.stagingFolder + " (" +
            TemporaryFolderVariable + ")" + words.substr(outputPrefix.size());
  }
  return words;
}

// The library's reason for a failure, about the files as the user named them.
int FailedFor(const JobFiles& files, const std::string& reason) {
  return cli::FailedAsTheLibrarySays(Command, AboutUsersFiles(files, reason).c_str());
}

// The names of a C source's declarations: PREFIX_BitmapData and PREFIX_Bitmap, the
// prefix the job's own (a batch's), else --name's, else the library's.
std::string SymbolPrefix(const ConvertRequest& request, const ConvertJob& job) {
  if (!job.symbolName.empty()) return job.symbolName;
  return request.symbolName.empty() ? DefaultSymbolPrefix : request.symbolName;
}

// Whether the C source file at output already declares the names that the bitmap would
// be given (a file that declared them twice would not compile); the reason when it does.
// A file that --replace replaces declares nothing that stays.
bool NamesTaken(const ConvertRequest& request, const ConvertJob& job, std::string& error) {
  const std::string& output = job.output;
  if (request.form != OutputForm::Source || request.replace || !IsRegularFile(output)) return false;
  std::string text;
  if (!readers::ReadWholeFile(output, text, error)) return false;  // the conversion tells
  const std::string prefix = SymbolPrefix(request, job);
  const std::string array = prefix + SymbolArraySuffix;
  const std::string bitmap = prefix + SymbolBitmapSuffix;
  // As the writer declares them.
  if (text.find("ROMDATA PEGUBYTE " + array + "[") == std::string::npos &&
      text.find("ZadBitmap " + bitmap + "=") == std::string::npos) {
    return false;
  }
  error = "already declares " + array + " and " + bitmap +
          "; give the bitmap another name with --name NAME, or replace the file with --replace (nothing written)";
  return true;
}

int FailedAsTheLibrarySays(const JobFiles& files) { return FailedFor(files, ZadSplashLastError()); }

// The options' preparation as a host states it, every setting from its default on.
bool StatePreparation(const PreparationSettings& settings) {
  return ZadSplashReset() && ZadSplashDither(static_cast<int>(settings.dither.mode), settings.dither.strength) &&
         ZadSplashGeometry(static_cast<int>(settings.geometry), static_cast<int>(settings.width),
                           static_cast<int>(settings.height), static_cast<int>(settings.geometryFlags)) &&
         ZadSplashBackground(settings.background, settings.backgroundSet ? 1 : 0) &&
         ZadSplashMaxRecordSize(settings.maxRecordBytes);
}

// What a conversion wrote, as ZadSplashLastRecord tells it.
WrittenBitmap LastRecord() {
  ZadSplashRecordInfo record = {};
  WrittenBitmap written;
  if (!ZadSplashLastRecord(&record)) return written;
  written.flags = static_cast<uint8_t>(record.flags);
  written.bitsPerPixel = static_cast<uint8_t>(record.bitsPerPixel);
  written.width = static_cast<uint16_t>(record.width);
  written.height = static_cast<uint16_t>(record.height);
  written.dataSize = static_cast<uint32_t>(record.encodedBytes);
  return written;
}

// The conversion as a host makes it, the preparation already stated: the exports fill
// the pixel array, one entry per pixel, only when the indices are used; with a null
// array the library copies none.
int ConvertThroughExports(const ConvertRequest& request, const ConvertJob& job, const JobFiles& files,
                          ImageSize size, std::vector<uint8_t>* indices, WrittenBitmap& bitmap, DitherChoice& dither,
                          std::string& warning) {
  const size_t pixelCount = static_cast<size_t>(size.width) * size.height;
  std::unique_ptr<int32_t[]> pixels;
  if (indices != nullptr) {
    pixels.reset(new (std::nothrow) int32_t[pixelCount]);
    if (pixels == nullptr) return Failed(Command, files.image, "not enough memory for its pixels");
    AdviseHugePages(pixels.get(), pixelCount * sizeof(int32_t));
  }
  if (!ZadSplashSymbolName(SymbolPrefix(request, job).c_str())) return FailedAsTheLibrarySays(files);
  if (!ConvertImage(static_cast<int>(request.form), pixels.get())) return FailedAsTheLibrarySays(files);
  bitmap = LastRecord();
  // A C source's place in its file, which the library counted as it appended; the
  // exports have no use for it beyond this summary.
  bitmap.sourceLine = GlobalImageDll().LastWritten().sourceLine;
  bitmap.sourceBitmap = GlobalImageDll().LastWritten().sourceBitmap;
  int mode = 0;
  int strength = 0;
  if (ZadSplashLastDither(&mode, &strength)) dither = DitherChoice{static_cast<DitherMode>(mode), strength};
  warning = ZadSplashLastWarning();
  if (indices != nullptr) {
    indices->resize(pixelCount);
    for (size_t i = 0; i < pixelCount; ++i) (*indices)[i] = static_cast<uint8_t>(pixels[i]);
  }
  return ExitDone;
}

// The bytes that the device stores for the bitmap: its header and its encoded data.
uint64_t RecordBytes(const WrittenBitmap& written) { return uint64_t{BitmapHeaderBytes} + written.dataSize; }

std::string BudgetText(uint64_t recordBytes, uint64_t budget) {
  return "record " + std::to_string(recordBytes) + " bytes, " + std::to_string(budget - recordBytes) + " of " +
         std::to_string(budget) + " left";
}

// Converts one image; the exit code. With declared (--header), the bitmaps of the C
// source as written are added to it.
int ConvertOne(const ConvertRequest& request, const ConvertJob& job, std::vector<DeclaredBitmap>* declared) {
  JobFiles files{job.image, job.image, job.output, job.output, false, ""};
  std::string error;
  const bool toStandardOutput = job.output == StandardStream;
  if (toStandardOutput) files.output = StandardOutputName;
  if (!toStandardOutput && NamesTaken(request, job, error)) return Failed(Command, files.output, error);
  TemporaryFile input;
  if (job.image == StandardStream) {
    files.image = StandardInputName;
    const auto judge = [&request](int32_t found, std::string& reason) { return CheckType(request, found, reason); };
    if (!KeepStandardInput(input, judge, error)) return Failed(Command, files.image, error);
    files.imagePath = input.Path();
  }
  TemporaryFile staging;
  files.staged = toStandardOutput || IsStreamFile(job.output) || request.strict || request.replace;
  if (files.staged) {
    if (!staging.CreateForOutput(error)) return Failed(Command, files.output, "cannot be written: " + error);
    files.outputPath = staging.Path();
    files.stagingFolder = staging.Folder();
  }
  if (files.outputPath.size() >= SettingPathUnits) {
    return Failed(Command, files.output,
                  "the path is " + std::to_string(files.outputPath.size()) +
                      " characters long; the library stores paths of up to " + std::to_string(SettingPathUnits - 1));
  }

  ImageProbe probe;
  if (!ProbeImage(files.imagePath, probe, error) || !CheckType(request, probe.type, error)) {
    return Failed(Command, files.image, error);
  }
  const int32_t type = probe.type;
  ZadSplashInput(files.imagePath.c_str(), type);
  ZadSplashOutput(files.outputPath.c_str());
  // The image's size as its header states it, then the bitmap's that the preparation
  // makes of it (the size of the pixel array).
  int width = 0;
  int height = 0;
  if (!ZadSplashReset() || !ZadSplashImageSize(&width, &height)) return FailedAsTheLibrarySays(files);
  const ImageSize imageSize{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  // A setting the library refuses is refused for this image (a size it cannot scale to).
  const PreparationSettings& settings = request.preparation.settings;
  if (!StatePreparation(settings)) return Failed(Command, files.image, ZadSplashLastError());
  // The header is read once more only when the settings make another bitmap of it (a
  // multi-scan JPEG's header read surveys its scans).
  if (!IsPlainConversion(settings) && !ZadSplashImageSize(&width, &height)) return FailedAsTheLibrarySays(files);
  const ImageSize bitmapSize{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};

  const bool indicesUsed = request.verify || !job.preview.empty();
  std::vector<uint8_t> indices;
  WrittenBitmap bitmap;
  DitherChoice dither;
  std::string warning;  // what the library found degraded, "PATH: WHAT"
  const int converted = ConvertThroughExports(request, job, files, bitmapSize, indicesUsed ? &indices : nullptr,
                                              bitmap, dither, warning);
  if (converted != ExitDone) return converted;
  std::vector<std::string> warnings;
  if (!warning.empty()) warnings.push_back(warning);

  const uint64_t recordBytes = RecordBytes(bitmap);
  if (!warnings.empty() && request.strict) {
    return cli::FailedAsTheLibrarySays(Command,
                                       (AboutUsersFiles(files, warnings.front()) + " (--strict: nothing written)").c_str());
  }
  // The bitmap's place in the file it goes to: after the earlier text that the delivery
  // copies (nothing for --replace, or a stream).
  SourcePlacement placement;
  if (files.staged) {
    if (!DeliverOutput(files.outputPath, job.output, request.form, error, {request.replace, &placement})) {
      return Failed(Command, files.output, error);
    }
    if (request.form == OutputForm::Source) {
      bitmap.sourceLine = placement.Line();
      bitmap.sourceBitmap = placement.BitmapsBefore() + 1;
    }
  }

  // Read back from the output when it is a file; what went into a stream is read from
  // the bytes that were written to it.
  const std::string& readBack = files.staged && !IsRegularFile(job.output) ? files.outputPath : job.output;
  std::string description = DescribeWritten(request.form, bitmap, SymbolPrefix(request, job));
  if (request.verify) {
    readers::SplashFile written;
    if (readers::ReadSplashFile(readBack, request.form, 0, written, error) != readers::ReadFailure::None) {
      return Failed(Command, files.output, "written, but it does not read back: " + error);
    }
    // The file that a device receives must hold exactly the pixels that the host got.
    if (written.record.width != bitmap.width || written.record.height != bitmap.height || written.indices != indices) {
      return Failed(Command, files.output, "internal error: the written bitmap differs from the converted pixels");
    }
    description = DescribeFile(written);
  }
  if (declared != nullptr && !ReadDeclaredBitmaps(readBack, files.output, *declared, error)) {
    return Failed(Command, files.output, "written, but it does not read back for --header: " + error);
  }
  if (!job.preview.empty() &&
      !WritePreviewPng(job.preview, bitmap.width, bitmap.height, indices, error)) {
    return Failed(Command, job.preview, "cannot write the preview: " + error);
  }

  for (const std::string& each : warnings) Warned(Command, AboutUsersFiles(files, each));
  std::string summary = files.image + " (" + ImageTypeTitle(type) + ", " + std::to_string(imageSize.width) + " x " +
                        std::to_string(imageSize.height) + ") -> " + files.output + ": " + description;
  summary += "; dither " + DescribeDither(dither);
  if (request.preparation.settings.dither.mode == DitherMode::Auto) summary += " (auto)";
  if (request.maxRecordBytes) summary += "; " + BudgetText(recordBytes, *request.maxRecordBytes);
  if (!job.preview.empty()) summary += "; preview " + job.preview;
  if (request.verify) summary += "; read back and verified";
  // Standard output may carry the converted file; the summary then goes beside it.
  if (!request.quiet) std::fprintf(toStandardOutput ? stderr : stdout, "%s\n", summary.c_str());
  return ExitDone;
}

// --header: the declarations of every bitmap of the C source written, once every image
// is converted; the exit code. Its summary goes beside a C source on standard output.
int WriteHeader(const ConvertRequest& request, const std::vector<DeclaredBitmap>& declared) {
  std::string error;
  if (!WriteBitmapHeader(request.header, declared, error)) return Failed(Command, request.header, error);
  const bool toStandardOutput = request.jobs.size() == 1 && request.jobs[0].output == StandardStream;
  if (!request.quiet) {
    std::fprintf(toStandardOutput ? stderr : stdout, "%s: C header declaring %zu bitmap%s\n", request.header.c_str(),
                 declared.size(), declared.size() == 1 ? "" : "s");
  }
  return ExitDone;
}

}  // namespace

int RunConvert(const std::vector<std::string>& args) {
  ConvertRequest request;
  if (const std::optional<int> stop = ReadConvertRequest(args, request)) return *stop;
  // Each image on its own: a failure is told and the others are still converted.
  int exitCode = ExitDone;
  std::vector<DeclaredBitmap> declared;  // for --header
  for (const ConvertJob& job : request.jobs) {
    int converted = ExitFailed;
    try {
      converted = ConvertOne(request, job, request.header.empty() ? nullptr : &declared);
    } catch (const std::bad_alloc&) {
      // What the library did not already refuse in its own words: the program's own
      // buffers (the read-back, the preview, the prepared image).
      converted = Failed(Command, job.image == StandardStream ? StandardInputName : job.image, OutOfMemoryReason());
    }
    if (converted != ExitDone) exitCode = ExitFailed;
  }
  // The header declares the bitmaps of the files that were written, if any.
  if (!declared.empty() && WriteHeader(request, declared) != ExitDone) exitCode = ExitFailed;
  return exitCode;
}

}  // namespace zad::cli
