/*
 * Runs the library's preparation for one image, either only measuring it or converting and writing
 * it. Both entry points open the image, take Mapped as the one success and turn other outcomes
 * into a message about the image's path. A conversion fills the bitmap, closes the input, then
 * hands the frame to the writer, and copies the indices out only after a successful write.
 */
#include "cli/prepared_conversion.h"

#include <cerrno>
#include <memory>
#include <new>

#include "exports/failure_reason.h"
#include "exports/output_writers.h"
#include "io/image_file.h"
#include "platform/huge_pages.h"

namespace zad::cli {
namespace {

// The image opened for reading, keeping the system's reason of a failure.
struct OpenedImage {
  ImageFile file;
  int openError = 0;
  // A failed open is not reported here: the callers pass the file on regardless, and openError
  // serves PreparationFailure when it words the reason.
  explicit OpenedImage(const std::string& path) {
    // Cleared first, so that an Open that fails without setting errno leaves 0 here and not the
    // error of some earlier call.
    errno = 0;
    if (!file.Open(path.c_str(), ModeRead | ModeBinary)) openError = errno;
  }
};

// The words of a preparation that ended without a bitmap, as the library's run gives
// them for the same ends.
std::string PreparationFailure(PreparationOutcome outcome, const std::string& reason, const Refusal& refusal,
                               OpenedImage& image, const std::string& path, int32_t imageType) {
  switch (outcome) {
    case PreparationOutcome::Refused:
    case PreparationOutcome::OverBudget:
      return AboutFile(path, reason);
    case PreparationOutcome::ImageOverLimits:
      // Without words for the limit, the case leaves the switch and takes the general reason below
      // it.
      if (!refusal.overLimit.empty()) return AboutFile(path, refusal.overLimit);
      break;
    case PreparationOutcome::OutOfMemory:
      return AboutFile(path, OutOfMemoryReason());
    case PreparationOutcome::NoImage:
    case PreparationOutcome::Mapped:
      break;
  }
  return AboutFile(path, UnreadableImageReason(image.file, path.c_str(), image.openError, imageType, refusal));
}

}  // namespace

bool MeasurePreparedImage(const PreparationSettings& settings, const std::string& imagePath, int32_t imageType,
                          PreparedMeasure& measure, std::string& error) {
  OpenedImage image(imagePath);
  if (MeasurePrepared(settings, image.file, imageType, measure) == PreparationOutcome::Mapped) return true;
  error = PreparationFailure(measure.outcome, measure.reason, measure.refusal, image, imagePath, imageType);
  return false;
}

bool ConvertPrepared(const PreparationSettings& settings, const std::string& imagePath, int32_t imageType,
                     ImageSize bitmapSize, const PreparedOutput& output, std::vector<uint8_t>* indices,
                     WrittenBitmap& written, PreparedReport& report, std::string& error) {
  // The cast comes before the multiplication, so the product is worked out in size_t and not in
  // the 32 bits of the sides.
  const size_t pixelCount = static_cast<size_t>(bitmapSize.width) * bitmapSize.height;
  std::unique_ptr<int32_t[]> pixels;
  // Only a caller that wants the indices pays for the array; otherwise IndexArray carries a null
  // pointer beside the same count.
  if (indices != nullptr) {
    // The nothrow form gives null instead of an exception, so a large image ends in an ordinary
    // error message.
    pixels.reset(new (std::nothrow) int32_t[pixelCount]);
    if (pixels == nullptr) {
      error = AboutFile(imagePath, "not enough memory for its pixels");
      return false;
    }
    AdviseHugePages(pixels.get(), pixelCount * sizeof(int32_t));
  }
  // Declared outside the block below, because the frame it holds is still needed after the image
  // is closed.
  PreparedBitmap bitmap;
  {
    OpenedImage image(imagePath);
    const IndexArray array{pixels.get(), pixelCount};
    if (PrepareAndMap(settings, image.file, imageType, array, bitmap) != PreparationOutcome::Mapped) {
      error = PreparationFailure(bitmap.outcome, bitmap.reason, bitmap.refusal, image, imagePath, imageType);
      return false;
    }
  }  // the input is closed before the output is opened, so both may name the same file
  const BitmapFrame& frame = *bitmap.Frame();
  // Filled in before the write, so the dither and the warnings reach the caller even when the
  // output then fails.
  report.dither = bitmap.dither;
  report.warnings = bitmap.warnings;
  OutputStream stream;
  const char* prefix = output.symbolPrefix.empty() ? DefaultSymbolPrefix : output.symbolPrefix.c_str();
  const RunOutcome outcome = WriteBitmap(stream, output.path.c_str(), static_cast<int32_t>(output.form), frame,
                                         bitmap.dataSize, prefix, written);
  if (outcome != RunOutcome::Converted) {
    error = WriteFailure(outcome, output.path, bitmap.dataSize, stream);
    return false;
  }
  // Narrows each 32-bit index to one byte while copying, and replaces whatever the caller's vector
  // held.
  if (indices != nullptr) indices->assign(pixels.get(), pixels.get() + size_t{frame.width} * frame.height);
  return true;
}

}  // namespace zad::cli
