// zadsplash convert: converts images through the library's exports, as a host does
// (the size query sizes the pixel array, the library's reason explains a failure), and
// describes each written file; with --verify it reads the file back and
// checks that it holds exactly the pixels the host received. C source is always read
// back, since its description names the bitmap's place in the file.
//
// The library reads and writes paths only. Standard input is kept in a temporary file
// for it (once its first bytes show an image); a conversion with a flash budget, or for
// standard output, a pipe or a device, is written to a temporary file first and goes to
// its place only when it is complete and within the budget, so that a refused record
// leaves no file behind and a pipe is never read back. The temporary files have no name
// (cli/temporary_file.h): whatever ends the program, none is left behind.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "cli/colour_decoding.h"
#include "cli/convert_request.h"
#include "cli/image_preparation.h"
#include "cli/prepared_conversion.h"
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
#include "exports/failure_reason.h"
#include "exports/image_dll.h"
#include "exports/output_writers.h"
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

// The library's reason for a failure, about the files as the user named them: where
// the library worked on a temporary file, the reason names the user's stream instead,
// and for an output written there first, the temporary folder that failed.
int FailedFor(const JobFiles& files, std::string reason) {
  const std::string imagePrefix = files.imagePath + ":";
  const std::string outputPrefix = files.outputPath + ":";
  if (files.imagePath != files.image && reason.compare(0, imagePrefix.size(), imagePrefix) == 0) {
    reason.replace(0, files.imagePath.size(), files.image);
  } else if (files.staged && reason.compare(0, outputPrefix.size(), outputPrefix) == 0) {
    reason = files.output + ": its temporary copy in the temporary folder " + files.stagingFolder + " (" +
             TemporaryFolderVariable + ")" + reason.substr(outputPrefix.size());
  }
  return cli::FailedAsTheLibrarySays(Command, reason.c_str());
}

// The names of a C source's declarations: PREFIX_BitmapData and PREFIX_Bitmap.
std::string SymbolPrefix(const ConvertRequest& request) {
  return request.symbolName.empty() ? DefaultSymbolPrefix : request.symbolName;
}

// Whether the C source file at output already declares the names that the bitmap would
// be given (a file that declared them twice would not compile); the reason when it does.
bool NamesTaken(const ConvertRequest& request, const std::string& output, std::string& error) {
  if (request.form != OutputForm::Source || !IsRegularFile(output)) return false;
  std::string text;
  if (!readers::ReadWholeFile(output, text, error)) return false;  // the conversion tells
  const std::string prefix = SymbolPrefix(request);
  const std::string array = prefix + SymbolArraySuffix;
  const std::string bitmap = prefix + SymbolBitmapSuffix;
  // As the writer declares them.
  if (text.find("ROMDATA PEGUBYTE " + array + "[") == std::string::npos &&
      text.find("ZadBitmap " + bitmap + "=") == std::string::npos) {
    return false;
  }
  error = "already declares " + array + " and " + bitmap +
          "; give the bitmap another name with --name NAME (nothing written)";
  return true;
}

int FailedAsTheLibrarySays(const JobFiles& files) { return FailedFor(files, ZadSplashLastError()); }

// The conversion as a host makes it: the exports fill the pixel array, one entry per
// pixel, only when the indices are used; with a null array the library copies none.
int ConvertThroughExports(const ConvertRequest& request, const JobFiles& files, ImageSize size,
                          std::vector<uint8_t>* indices, WrittenBitmap& bitmap) {
  const size_t pixelCount = static_cast<size_t>(size.width) * size.height;
  std::unique_ptr<int32_t[]> pixels;
  if (indices != nullptr) {
    pixels.reset(new (std::nothrow) int32_t[pixelCount]);
    if (pixels == nullptr) return Failed(Command, files.image, "not enough memory for its pixels");
    AdviseHugePages(pixels.get(), pixelCount * sizeof(int32_t));
  }
  GlobalImageDll().SetSymbolPrefix(request.symbolName.empty() ? nullptr : request.symbolName.c_str());
  if (!ConvertImage(static_cast<int>(request.form), pixels.get())) return FailedAsTheLibrarySays(files);
  bitmap = GlobalImageDll().LastWritten();
  if (indices != nullptr) {
    indices->resize(pixelCount);
    for (size_t i = 0; i < pixelCount; ++i) (*indices)[i] = static_cast<uint8_t>(pixels[i]);
  }
  return ExitDone;
}

// The image's colours prepared in memory (background, scaling) and handed to the
// library's stages; without --dither the library's rule: diffused for BMP, PNG, GIF and
// WebP, nearest colours for JPEG.
int ConvertPreparedImage(const ConvertRequest& request, const JobFiles& files, int32_t type,
                         std::vector<uint8_t>* indices, WrittenBitmap& bitmap) {
  const Preparation& preparation = request.preparation;
  // The library's bound holds for the bitmap the preparation makes, checked before
  // anything is decoded or allocated for it.
  const std::optional<ImageSize> size = preparation.fit ? preparation.fit : preparation.resize;
  if (size && !ImagePixelsSupported(size->width, size->height)) {
    return Failed(Command, files.image, TooManyPixelsReason(size->width, size->height));
  }
  ColourImage image;
  std::string error;
  if (!DecodeColours(files.imagePath, type, image, error)) return FailedFor(files, error);
  if (preparation.background) BlendOnto(image, *preparation.background);
  bool scaledWell = true;
  ColourImage scaled;
  if (preparation.fit) {
    scaledWell = FitOnto(image, *preparation.fit, preparation.background.value_or(Rgb{}), scaled);
  } else if (preparation.resize) {
    scaledWell = ScaleImage(image, *preparation.resize, scaled);
  }
  if (!scaledWell) return Failed(Command, files.image, "not enough memory to scale it");
  const ColourImage& prepared = preparation.fit || preparation.resize ? scaled : image;
  const PreparedOutput output{request.form, files.outputPath, request.symbolName,
                              preparation.dither.value_or(type != ImageJpeg)};
  if (!ConvertPrepared(prepared, output, indices, bitmap, error)) return FailedFor(files, error);
  return ExitDone;
}

// The bytes that the device stores for the bitmap: its header and its encoded data.
uint64_t RecordBytes(const WrittenBitmap& written) { return uint64_t{BitmapHeaderBytes} + written.dataSize; }

std::string BudgetText(uint64_t recordBytes, uint64_t budget) {
  return "record " + std::to_string(recordBytes) + " bytes, " + std::to_string(budget - recordBytes) + " of " +
         std::to_string(budget) + " left";
}

// Converts one image; the exit code.
int ConvertOne(const ConvertRequest& request, const ConvertJob& job) {
  JobFiles files{job.image, job.image, job.output, job.output, false, ""};
  std::string error;
  const bool toStandardOutput = job.output == StandardStream;
  if (toStandardOutput) files.output = StandardOutputName;
  if (!toStandardOutput && NamesTaken(request, job.output, error)) return Failed(Command, files.output, error);
  TemporaryFile input;
  if (job.image == StandardStream) {
    files.image = StandardInputName;
    const auto judge = [&request](int32_t found, std::string& reason) { return CheckType(request, found, reason); };
    if (!KeepStandardInput(input, judge, error)) return Failed(Command, files.image, error);
    files.imagePath = input.Path();
  }
  TemporaryFile staging;
  files.staged = toStandardOutput || request.maxRecordBytes.has_value() || IsStreamFile(job.output);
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
  int width = 0;
  int height = 0;
  if (!ZadSplashImageSize(&width, &height)) return FailedAsTheLibrarySays(files);

  const bool indicesUsed = request.verify || !job.preview.empty();
  std::vector<uint8_t> indices;
  WrittenBitmap bitmap;
  const int converted =
      request.preparation.Any()
          ? ConvertPreparedImage(request, files, type, indicesUsed ? &indices : nullptr, bitmap)
          : ConvertThroughExports(request, files, ImageSize{static_cast<uint32_t>(width), static_cast<uint32_t>(height)},
                                  indicesUsed ? &indices : nullptr, bitmap);
  if (converted != ExitDone) return converted;

  const uint64_t recordBytes = RecordBytes(bitmap);
  if (request.maxRecordBytes && recordBytes > *request.maxRecordBytes) {
    return Failed(Command, files.image,
                  "the record takes " + std::to_string(recordBytes) + " bytes, " +
                      std::to_string(recordBytes - *request.maxRecordBytes) + " more than the budget of " +
                      std::to_string(*request.maxRecordBytes) + "; nothing written");
  }
  if (files.staged && !DeliverOutput(files.outputPath, job.output, request.form, error)) {
    return Failed(Command, files.output, error);
  }

  std::string description;
  if (request.verify || request.form == OutputForm::Source) {
    // Read back from the output when it is a file; what went into a stream is read from
    // the bytes that were written to it.
    const std::string& readBack = files.staged && !IsRegularFile(job.output) ? files.outputPath : job.output;
    readers::SplashFile written;
    if (readers::ReadSplashFile(readBack, request.form, 0, written, error) != readers::ReadFailure::None) {
      return Failed(Command, files.output, "written, but it does not read back: " + error);
    }
    // The file that a device receives must hold exactly the pixels that the host got.
    if (request.verify &&
        (written.record.width != bitmap.width || written.record.height != bitmap.height || written.indices != indices)) {
      return Failed(Command, files.output, "internal error: the written bitmap differs from the converted pixels");
    }
    description = DescribeFile(written);
  } else {
    description = DescribeWritten(request.form, bitmap);
  }
  if (!job.preview.empty() &&
      !WritePreviewPng(job.preview, bitmap.width, bitmap.height, indices, error)) {
    return Failed(Command, job.preview, "cannot write the preview: " + error);
  }

  std::string summary = files.image + " (" + ImageTypeTitle(type) + ", " + std::to_string(width) + " x " +
                        std::to_string(height) + ") -> " + files.output + ": " + description;
  if (request.maxRecordBytes) summary += "; " + BudgetText(recordBytes, *request.maxRecordBytes);
  if (!job.preview.empty()) summary += "; preview " + job.preview;
  // Standard output may carry the converted file; the summary then goes beside it.
  if (!request.quiet) std::fprintf(toStandardOutput ? stderr : stdout, "%s\n", summary.c_str());
  return ExitDone;
}

}  // namespace

int RunConvert(const std::vector<std::string>& args) {
  ConvertRequest request;
  if (const std::optional<int> stop = ReadConvertRequest(args, request)) return *stop;
  // Each image on its own: a failure is told and the others are still converted.
  int exitCode = ExitDone;
  for (const ConvertJob& job : request.jobs) {
    int converted = ExitFailed;
    try {
      converted = ConvertOne(request, job);
    } catch (const std::bad_alloc&) {
      // What the library did not already refuse in its own words: the program's own
      // buffers (the read-back, the preview, the prepared image).
      converted = Failed(Command, job.image == StandardStream ? StandardInputName : job.image, OutOfMemoryReason());
    }
    if (converted != ExitDone) exitCode = ExitFailed;
  }
  return exitCode;
}

}  // namespace zad::cli
