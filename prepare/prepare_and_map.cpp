#include "prepare/prepare_and_map.h"

#include <memory>

#include "convert/colour_mapper.h"
#include "convert/frame_encoder.h"
#include "convert/image_converter.h"
#include "convert/image_type.h"
#include "convert/size_reasons.h"
#include "decoders/jpeg_converter.h"
#include "pipeline/index_copy.h"
#include "prepare/colour_decoding.h"
#include "prepare/colour_mapping.h"
#include "prepare/dither_selection.h"
#include "prepare/flat_canvas.h"
#include "prepare/image_geometry.h"
#include "prepare/image_scaling.h"
#include "prepare/prepared_picture.h"

namespace zad {
namespace {

// The device reads only encoded data: every frame is encoded, smaller or not.
constexpr int AlwaysEncode = 1;

PreparationOutcome Outcome(PreparedBitmap& bitmap, PreparationOutcome outcome) {
  bitmap.outcome = outcome;
  return outcome;
}

// A JPEG is decoded at the largest of the library's reductions that still gives at
// least the size the geometry scales it to (DecodeReduction).
JpegScaleChooser ReductionChooser(const PreparationSettings& settings) {
  return [settings](uint32_t width, uint32_t height) {
    const ImageSize image{width, height};
    return DecodeReduction(PlanGeometry(settings, image), image, settings.geometryFlags);
  };
}

PreparationOutcome DecodeOutcome(DecodeEnd end) {
  switch (end) {
    case DecodeEnd::Decoded:
      return PreparationOutcome::Mapped;
    case DecodeEnd::NoImage:
      return PreparationOutcome::NoImage;
    case DecodeEnd::OverLimits:
      return PreparationOutcome::ImageOverLimits;
    case DecodeEnd::OutOfMemory:
      break;
  }
  return PreparationOutcome::OutOfMemory;
}

// The decoded colours as the geometry and the background make them: the bitmap's
// picture, and which of its pixels are canvas. False when memory runs out.
bool Prepare(const PreparationSettings& settings, DecodedColours& decoded, ColourImage& picture, FlatCanvas& canvas,
             std::vector<std::string>& warnings) {
  ColourImage& image = decoded.image;
  // Without a background the canvas is black.
  canvas.colour = SystemCanvasColour(settings.backgroundSet ? settings.background : 0, &warnings);
  const bool blended = settings.backgroundSet && image.transparency;
  // The plan is the whole image's; a reduced decode covers the same image with fewer pixels.
  const GeometryPlan plan = PlanGeometry(settings, ImageSize{decoded.width, decoded.height});
  const SourceExtent extent{decoded.width, decoded.height, decoded.reduction};
  const ScaleFilter filter = (settings.geometryFlags & GeometryNearest) != 0 ? ScaleFilter::Nearest : ScaleFilter::Smooth;
  if (!MakePicture(image, extent, plan, filter, canvas.colour.colour, picture)) return false;
  canvas.left = plan.left;
  canvas.top = plan.top;
  canvas.width = plan.shown.width;
  canvas.height = plan.shown.height;
  if (blended) {
    // Blended after the scaling, whose filter weighs colours by their alpha: a fully
    // transparent pixel stays one, and is canvas.
    BlendOnto(picture, canvas.colour.colour);
    canvas.clearIsCanvas = true;
    const Rgb& colour = canvas.colour.colour;
    picture.grey = picture.grey && colour.red == colour.green && colour.green == colour.blue;
  }
  return true;
}

}  // namespace

std::string RecordOverBudgetReason(uint64_t recordBytes, uint64_t budget) {
  return "the record takes " + std::to_string(recordBytes) + " bytes, " + std::to_string(recordBytes - budget) +
         " more than the budget of " + std::to_string(budget) + "; nothing written";
}

PreparationOutcome MeasurePrepared(const PreparationSettings& settings, ImageFile& input, int32_t imageType,
                                   PreparedMeasure& measure) {
  measure = PreparedMeasure();
  measure.reason = SettingsRefusal(settings);
  if (!measure.reason.empty()) return measure.outcome = PreparationOutcome::Refused;
  // The header read with the bounds the decode will hold: a JPEG's at its reduced size.
  std::unique_ptr<ImageConverter> converter = PreparationDecoder(imageType, ReductionChooser(settings));
  if (converter == nullptr) return measure.outcome = PreparationOutcome::OutOfMemory;
  ImageInfo info;
  if (!converter->ReadInfo(input, &info)) {
    measure.refusal = converter->LastRefusal();
    return measure.outcome = converter->OverLimit() ? PreparationOutcome::ImageOverLimits : PreparationOutcome::NoImage;
  }
  // A BMP stored top row first states a negative height.
  const int64_t height = info.height < 0 ? -int64_t{info.height} : info.height;
  const uint32_t reduction =
      imageType == ImageJpeg ? static_cast<const JpegConverter&>(*converter).ScaleDenominator() : 1;
  measure.refusal.found = reduction == 1 ? DimensionReason(info.width, height) : "";
  // A header that the image read refuses on its own, in the decoder's words.
  if (measure.refusal.found.empty()) measure.refusal.found = converter->LastRefusal().found;
  if (!measure.refusal.found.empty()) return measure.outcome = PreparationOutcome::NoImage;
  measure.image = ImageSize{static_cast<uint32_t>(info.width), static_cast<uint32_t>(height)};
  measure.bitmap = PreparedSize(settings, measure.image);
  return measure.outcome = PreparationOutcome::Mapped;
}

PreparationOutcome PrepareAndMap(const PreparationSettings& settings, ImageFile& input, int32_t imageType,
                                 IndexArray indices, PreparedBitmap& bitmap) {
  bitmap = PreparedBitmap();
  bitmap.reason = SettingsRefusal(settings);
  if (!bitmap.reason.empty()) return Outcome(bitmap, PreparationOutcome::Refused);

  DecodedColours decoded;
  const PreparationOutcome decodeOutcome =
      DecodeOutcome(DecodeColours(input, imageType, ReductionChooser(settings), decoded));
  if (decodeOutcome != PreparationOutcome::Mapped) {
    bitmap.refusal = decoded.refusal;
    return Outcome(bitmap, decodeOutcome);
  }
  bitmap.warnings = decoded.warnings;
  ColourImage image;
  FlatCanvas canvas;
  if (!Prepare(settings, decoded, image, canvas, bitmap.warnings)) {
    return Outcome(bitmap, PreparationOutcome::OutOfMemory);
  }

  ColourMapper mapper;
  FrameEncoder encoder(mapper.Simd());
  // A scaled image is diffused whatever its type: the nearest colour would turn the
  // smooth areas of a scaled photograph into bands.
  const DitherMode mode =
      settings.Scales() && settings.dither.mode == DitherMode::Default ? DitherMode::Fs : settings.dither.mode;
  const DitherChoice dither{ResolvedDither(mode, imageType), settings.dither.strength};
  ColourMapping mapping;
  const bool mapped = MapColours(image, dither, settings.maxRecordBytes, canvas, bitmap.frames, mapper, encoder, mapping);
  bitmap.dither = mapping.used;
  if (!mapping.reason.empty()) {
    bitmap.reason = mapping.reason;
    return Outcome(bitmap, PreparationOutcome::OverBudget);
  }
  if (!mapped || bitmap.frames.Count() != 1) return Outcome(bitmap, PreparationOutcome::OutOfMemory);
  image = ColourImage();  // its memory goes before the encoding's comes
  const BitmapFrame& frame = *bitmap.Frame();
  if (indices.pixels != nullptr && uint64_t{frame.width} * frame.height > indices.capacity) {
    bitmap.reason = "the bitmap of " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                    " pixels is larger than the " + std::to_string(indices.capacity) +
                    " pixels measured for it (the image changed)";
    return Outcome(bitmap, PreparationOutcome::Refused);
  }
  IndexCopy indexCopy;
  indexCopy.Start(bitmap.frames, encoder, indices.pixels);
  encoder.EncodeFrames(bitmap.frames, AlwaysEncode, mapper.EncodingLayout());
  indexCopy.Finish();
  if ((frame.flags & FrameEncoded) == 0) return Outcome(bitmap, PreparationOutcome::OutOfMemory);
  bitmap.dataSize = bitmap.frames.DataSize(0);
  const uint64_t recordBytes = uint64_t{BitmapHeaderBytes} + bitmap.dataSize;
  if (settings.maxRecordBytes != 0 && recordBytes > settings.maxRecordBytes) {
    bitmap.reason = RecordOverBudgetReason(recordBytes, settings.maxRecordBytes);
    return Outcome(bitmap, PreparationOutcome::OverBudget);
  }
  return Outcome(bitmap, PreparationOutcome::Mapped);
}

}  // namespace zad
