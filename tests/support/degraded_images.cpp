/*
 * Builds a fixed list of image files, damaged and whole, each with its type, its size and a
 * pattern for the warning that its conversion should give. Small makers produce whole files from
 * repeatable pixel noise, and DegradedImages cuts or alters their bytes at places worked out from
 * each format's layout. The expected texts are regular expressions: Literally escapes the fixed
 * parts, and groups stand where the first missing row depends on the compression. Some entries
 * also carry the uncut file, and an empty pattern marks an image without a warning. Named finds
 * one entry of the list by its name.
 */
#include "support/degraded_images.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "support/bmp_writer.h"
#include "support/gif_writer.h"
#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "support/webp_writer.h"
#include "zadsplash.h"

namespace zadtest {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cut(Bytes bytes, size_t keep) {
  // The minimum keeps a length beyond the end from growing the file with zeros.
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

// Values that change from pixel to pixel (so that cut rows differ from whole ones).
Bytes Noise(size_t count, uint32_t seed, uint32_t range = 256) {
  Bytes bytes(count);
  for (uint8_t& byte : bytes) {
    // Unsigned arithmetic wraps, so a seed gives the same bytes on every platform. The high half
    // is used because the low bits of such a generator repeat after short periods. Seed 7 gives
    // 108 as its first byte at the full range.
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>((seed >> 16) % range);
  }
  return bytes;
}

// The file header and the 40-byte info header: the offset of the colour table, or of the pixels
// where there is no table.
constexpr size_t BmpHeaders = 14 + 40;

BmpSpec Bmp24(int32_t width, int32_t height) {
  // The noise needs the number of rows, while the sign of the height goes on to the spec, where it
  // chooses the row order.
  return Bmp24Spec(width, height, Noise(size_t(width) * static_cast<size_t>(std::abs(height)) * 3, 7));
}

BmpSpec Bmp8(int32_t width, int32_t height) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bitCount = 8;
  // Entry 0 is (0, 255, 0), so rows filled with the first colour cannot be mistaken for black
  // ones. The noise below stays under 16 to keep each index inside this table.
  for (int i = 0; i < 16; ++i) spec.table.push_back({uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 7)});
  const Bytes indices = Noise(size_t(width) * static_cast<size_t>(std::abs(height)), 9, 16);
  for (int32_t y = 0; y < std::abs(height); ++y) {
    spec.rows.emplace_back(indices.begin() + y * width, indices.begin() + (y + 1) * width);
  }
  return spec;
}

// 32-bit pixels whose fourth byte (alpha, or unused) is alpha(x).
BmpSpec Bmp32(int32_t width, int32_t height, uint32_t headerSize, std::vector<uint32_t> masks, uint8_t (*alpha)(int32_t)) {
  BmpSpec spec;
  spec.headerSize = headerSize;
  spec.width = width;
  spec.height = height;
  spec.bitCount = 32;
  // Compression 3 tells a reader to take the channels from the masks. Without masks the value is
  // 0, and the fourth byte has no declared meaning.
  spec.compression = masks.empty() ? 0 : 3;
  spec.masks = std::move(masks);
  const Bytes colours = Noise(size_t(width) * static_cast<size_t>(height) * 3, 11);
  for (int32_t y = 0; y < height; ++y) {
    Bytes row;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* c = &colours[(size_t(y) * width + x) * 3];
      row.insert(row.end(), {c[0], c[1], c[2], alpha(x)});
    }
    spec.rows.push_back(row);
  }
  return spec;
}

// Four pixels get 0, 60, 120 and 180: alpha that varies and is neither all zero nor all opaque.
uint8_t Ramp(int32_t x) { return static_cast<uint8_t>(x * 60); }
uint8_t Zero(int32_t) { return 0; }
uint8_t Opaque(int32_t) { return 255; }

// 16-bit 1-5-5-5 pixels whose top bit is alpha, set in every other pixel.
BmpSpec Bmp1555(int32_t width, int32_t height) {
  BmpSpec spec;
  spec.headerSize = 124;
  spec.width = width;
  spec.height = height;
  spec.bitCount = 16;
  spec.compression = 3;
  spec.masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
  const Bytes colours = Noise(size_t(width) * static_cast<size_t>(height) * 2, 13);
  for (int32_t y = 0; y < height; ++y) {
    Bytes row;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* c = &colours[(size_t(y) * width + x) * 2];
      // Pixels are stored low byte first, so the alpha bit is the top bit of the second byte. The
      // noise's own bit is cleared before it is set for even x; a row of five has alpha 1, 0, 1,
      // 0, 1.
      row.insert(row.end(), {c[0], static_cast<uint8_t>((c[1] & 0x7F) | (x % 2 == 0 ? 0x80 : 0))});
    }
    spec.rows.push_back(row);
  }
  return spec;
}

// RLE8 codes for the first rows (from the bottom) of an 8-wide image, with no end.
BmpSpec RunLengthCut(int32_t height, int rowsCoded) {
  BmpSpec spec = Bmp8(8, height);
  spec.compression = 1;
  // BuildBmp writes the rows when there are no codes, so they are dropped to keep whole rows out
  // of the file even when rowsCoded is 0.
  spec.rows.clear();
  for (int y = 0; y < rowsCoded; ++y) {
    // The runs of 5 and 3 fill the 8 pixels of a row. With 4 of 6 rows coded from the bottom, the
    // top two, rows 0 and 1, are missing.
    const Bytes code = rle::Codes({rle::Run(5, uint8_t(y + 1)), rle::Run(3, 2), rle::EndOfLine()});
    spec.codes.insert(spec.codes.end(), code.begin(), code.end());
  }
  return spec;
}

PngImage NoisyPng(uint32_t width, uint32_t height, int colourType) {
  PngImage image;
  image.width = width;
  image.height = height;
  image.colourType = colourType;
  if (colourType == PngTypePalette) {
    // A full palette of 256 entries, since the noise may give any byte as an index.
    image.palette = Noise(3 * 256, 17);
    for (uint8_t index : Noise(size_t(width) * height, 19)) image.samples.push_back(index);
    return image;
  }
  for (uint8_t sample : Noise(size_t(width) * height * PngChannels(colourType), 23)) image.samples.push_back(sample);
  return image;
}

// A PNG whose header states one more row than its data holds, under the checksum of the
// header it replaced (a critical chunk's wrong checksum does not stop its use).
Bytes PngOfOneRowMore() {
  PngImage image = NoisyPng(6, 4, PngTypeGrey);
  std::vector<PngChunk> chunks = SplitPngChunks(EncodePng(image));
  const uint32_t crc = chunks[0].crc;
  // The data still holds 4 rows of a filter byte and 6 samples, 28 bytes, where the new header
  // calls for 35. The decoder therefore runs out at row 4, the last of five.
  chunks[0] = MakePngChunk("IHDR", PngIhdrData(6, 5, 8, PngTypeGrey, false));
  chunks[0].crc = crc;
  return JoinPngChunks(chunks);
}

GifImage NoisyGif(uint16_t width, uint16_t height, bool interlaced) {
  GifImage image;
  image.screenWidth = width;
  image.screenHeight = height;
  image.globalTable = Noise(3 * 16, 29);
  image.width = width;
  image.height = height;
  image.interlaced = interlaced;
  image.indices = Noise(size_t(width) * height, 31, 16);
  return image;
}

// The GIF with its image (descriptor and data) repeated count times more.
Bytes GifAnimation(const GifImage& image, int count) {
  const Bytes gif = EncodeGif(image);
  constexpr size_t DescriptorBytes = 10;  // ',', position, size, flags
  // Steps back from the image data over the local table and the descriptor to the comma that
  // starts the image.
  const size_t start = GifImageDataOffset(image) - image.localTable.size() - DescriptorBytes;
  // The trailer must come once, at the very end, so it is left out of both copies and added after
  // the repeated blocks. A count of 2 makes three images, of which two are later ones.
  const Bytes block(gif.begin() + static_cast<std::ptrdiff_t>(start), gif.end() - 1);  // the trailer last
  Bytes animation(gif.begin(), gif.end() - 1);
  for (int i = 0; i < count; ++i) animation.insert(animation.end(), block.begin(), block.end());
  animation.push_back(gif.back());
  return animation;
}

Bytes GifOfBadCode() {
  // Two-bit codes are three bits wide: clear 4, end 5, first free code 6; 7 names no string.
  GifImage image;
  image.screenWidth = 3;
  image.screenHeight = 2;
  image.globalTable = Noise(3 * 4, 37);
  image.width = 3;
  image.height = 2;
  image.indices = {1, 1, 1, 1, 1, 1};
  // The second clear empties the string table, so the 7 that follows cannot be resolved. Only two
  // pixels come before it, which leaves row 0 incomplete, so both rows count as missing.
  return WithImageCodes(image, EncodeGif(image), 2, {4, 1, 1, 4, 7});
}

Bytes Jpeg(int width, int height, bool progressive, unsigned restartInterval = 0) {
  JpegOptions options;
  // Luma factors of 2 both ways make coding units of 16 by 16 pixels, so a 64 by 48 image has 4 by
  // 3 of them.
  options.lumaH = options.lumaV = 2;
  options.progressive = progressive;
  options.restartInterval = restartInterval;
  return WriteJpeg(width, height, PatternSamples(width, height, 3), options);
}

// Where each scan begins (its SOS marker): the first after the marker segments before
// it, the others where a marker in the data is one.
std::vector<size_t> ScanStarts(const Bytes& jpeg) {
  std::vector<size_t> starts;
  // A segment's length counts its own two bytes but not the marker, hence the extra 2 in each
  // step. Stepping by segments keeps table bytes that look like a marker from being taken for the
  // first scan. From there on the search goes byte by byte, which works in coded data because a
  // 0xFF there is followed by a zero.
  size_t at = 2;  // after SOI
  while (at + 3 < jpeg.size() && jpeg[at + 1] != 0xDA) at += 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
  for (; at + 1 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA) starts.push_back(at);
  }
  return starts;
}

// The middle of the entropy-coded data of the scan whose SOS marker is at start: after
// its header, before the next marker.
size_t ScanDataMiddle(const Bytes& jpeg, size_t start) {
  const size_t data = start + 2 + (size_t{jpeg[start + 2]} << 8 | jpeg[start + 3]);
  // A 0xFF followed by 0x00 is a data byte, so the search passes it and stops at a real marker. A
  // restart marker would stop it too; the progressive file this is used on is made without them.
  size_t end = data;
  while (end + 1 < jpeg.size() && !(jpeg[end] == 0xFF && jpeg[end + 1] != 0x00)) ++end;
  return data + (end - data) / 2;
}

Bytes WithEndMarkerHalfway(const Bytes& jpeg) {
  const size_t data = EntropyDataOffset(jpeg);
  // Everything after this point is kept behind the inserted end marker, so the file loses no
  // bytes, but a decoder meets the end in the middle of the scan.
  const auto at = jpeg.begin() + static_cast<std::ptrdiff_t>(data + (jpeg.size() - data) / 2);
  Bytes damaged(jpeg.begin(), at);
  damaged.insert(damaged.end(), {0xFF, 0xD9});
  damaged.insert(damaged.end(), at, jpeg.end());
  return damaged;
}

Bytes Webp(uint32_t width, uint32_t height) {
  WebpStill still;
  still.picture = MakeRgbaPicture(width, height, 41, false);
  still.coding = WebpCoding::Lossy;
  return EncodeWebp(still);
}

// The group captures the first missing row; each user appends the number of the last one.
const std::string RowsFrom = "rows ([0-9]+) to ";

}  // namespace

std::string Literally(const std::string& text) {
  std::string pattern;
  for (const char c : text) {
    // A parenthesis or a full stop in a message would otherwise act as an operator: "(the" becomes
    // "\(the".
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

const DegradedImage& Named(const std::vector<DegradedImage>& images, const std::string& name) {
  const auto found =
      std::find_if(images.begin(), images.end(), [&name](const DegradedImage& image) { return image.name == name; });
  if (found == images.end()) std::abort();  // a test names an image that is not there
  // The reference points into the caller's vector, which must outlive it; do not pass a temporary
  // list and keep the result.
  return *found;
}

std::vector<DegradedImage> DegradedImages() {
  const std::string ends = Literally("the image data ends early: ");
  const std::string alpha = Literally("its alpha channel is not used: every pixel is converted as opaque");
  // Holds no special characters, so it can be joined to a pattern with or without Literally.
  const std::string firstColour = "the first colour of its palette";

  // At 16 pixels a 24-bit row is 48 bytes and an 8-bit row 16. Neither needs padding, so the cuts
  // below can count rows by these sizes.
  const Bytes bottomUp = BuildBmp(Bmp24(16, 10));
  const Bytes topDown = BuildBmp(Bmp24(16, -10));
  const Bytes palette8 = BuildBmp(Bmp8(16, -10));
  const size_t tableBytes = 16 * 4;
  // The file is 54 + 3 * 16 = 102 bytes. Cutting 20 leaves the bottom row and part of the next, so
  // rows 0 and 1 are missing.
  const Bytes alpha32 = BuildBmp(Bmp32(4, 3, 40, {}, Ramp));
  const Bytes rgbPng = EncodePng(NoisyPng(160, 120, PngTypeRgb));
  const Bytes rgbaPng = EncodePng(NoisyPng(120, 100, PngTypeRgba));
  const Bytes palettePng = EncodePng(NoisyPng(200, 200, PngTypePalette));
  // Cutting the last 2 bytes of this file removes the zero that ends its data blocks and the
  // trailer, but no block of codes.
  const Bytes gif = EncodeGif(NoisyGif(120, 80, false));
  const Bytes interlacedGif = EncodeGif(NoisyGif(120, 80, true));
  // Its last 2 bytes are the end marker. Losing only those leaves every pixel intact, so that
  // entry expects no warning.
  const Bytes baseline = Jpeg(64, 48, false);
  const Bytes restarts = Jpeg(64, 48, false, 2);
  const Bytes progressive = Jpeg(64, 48, true);
  // The entries below use scans[2] and scans[3], so the progressive file must have at least four
  // scans. A cut at scans[3] keeps exactly the first three.
  const std::vector<size_t> scans = ScanStarts(progressive);
  const Bytes webp = Webp(96, 64);
  const Bytes animation = AssembleWebpAnimation(40, 24, {{Webp(40, 24), 0, 0}, {Webp(20, 12), 4, 2}});

  // A row that is only partly there counts as missing. The 24-bit bitmap cuts keep 6 rows and 10
  // bytes of the seventh: stored bottom-up, that loses rows 0 to 3, and top-down, rows 6 to 9. For
  // the compressed formats a cut at a share of the file size ends at a row that depends on the
  // encoder, so those patterns leave the first row open and fix only the last.
  return {
      // BMP: rows the file lacks, counted from the top whichever way they are stored.
      {"BmpBottomUpCut", Cut(bottomUp, BmpHeaders + 6 * 48 + 10), ImageBmp, 16, 10,
       ends + Literally("rows 0 to 3 are black")},
      {"BmpTopDownCut", Cut(topDown, BmpHeaders + 6 * 48 + 10), ImageBmp, 16, 10,
       ends + Literally("rows 6 to 9 are black"), topDown},
      {"BmpPaletteCut", Cut(palette8, BmpHeaders + tableBytes + 6 * 16 + 5), ImageBmp, 16, 10,
       ends + Literally("rows 6 to 9 are " + firstColour), palette8},
      {"BmpRunLengthCut", BuildBmp(RunLengthCut(6, 4)), ImageBmp, 8, 6, ends + Literally("rows 0 to 1 are " + firstColour)},
      {"BmpFourthByteAlpha", alpha32, ImageBmp, 4, 3, alpha},
      {"BmpAlphaMask", BuildBmp(Bmp32(4, 3, 108, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, Ramp)), ImageBmp, 4, 3, alpha},
      {"BmpAlphaBit16", BuildBmp(Bmp1555(5, 2)), ImageBmp, 5, 2, alpha},
      {"BmpCutWithAlpha", Cut(alpha32, alpha32.size() - 20), ImageBmp, 4, 3,
       ends + Literally("rows 0 to 1 are black; ") + alpha},
      // PNG: the rows libpng did not deliver.
      {"PngRgbCut", Cut(rgbPng, rgbPng.size() / 2), ImagePng, 160, 120, ends + RowsFrom + "119 are black", rgbPng},
      {"PngRgbaCut", Cut(rgbaPng, rgbaPng.size() / 2), ImagePng, 120, 100, ends + RowsFrom + "99 are transparent",
       rgbaPng},
      {"PngPaletteCut", Cut(palettePng, palettePng.size() / 3), ImagePng, 200, 200,
       ends + RowsFrom + "199 are " + firstColour, palettePng},
      {"PngOneRowShort", PngOfOneRowMore(), ImagePng, 6, 5,
       Literally("the image data cannot be decoded (the decoder reports \"Not enough image data\"): row 4 is black")},
      // GIF: data cut short or undecodable, and the later images.
      {"GifCut", Cut(gif, gif.size() / 2), ImageGif, 120, 80, ends + RowsFrom + "79 are " + firstColour, gif},
      {"GifInterlacedCut", Cut(interlacedGif, interlacedGif.size() / 2), ImageGif, 120, 80,
       ends + "([0-9]+) of its 80 interlaced rows are " + firstColour},
      {"GifBadCode", GifOfBadCode(), ImageGif, 3, 2,
       Literally("the image data cannot be decoded (the decoder reports \"") + "[^\"]+" +
           Literally("\"): rows 0 to 1 are " + firstColour)},
      {"GifEndsAtItsLastPixel", Cut(gif, gif.size() - 2), ImageGif, 120, 80,
       Literally("the image data ends inside its last row or right after it")},
      {"GifAnimation", GifAnimation(NoisyGif(10, 6, false), 2), ImageGif, 10, 6,
       Literally("2 later images are left out: only the first is converted")},
      // JPEG: the library's warnings while it reads the scans.
      {"JpegBaselineCut", Cut(baseline, baseline.size() * 2 / 3), ImageJpeg, 64, 48, ends + RowsFrom + "47 are grey",
       baseline},
      // Cut between two restart intervals the decoder first misses the restart marker.
      {"JpegWithRestartsCut", Cut(restarts, restarts.size() * 2 / 3), ImageJpeg, 64, 48, ends + RowsFrom + "47 are grey",
       restarts},
      {"JpegProgressiveCutInAScan", Cut(progressive, ScanDataMiddle(progressive, scans[2])), ImageJpeg, 64, 48,
       Literally("the image data ends early, in scan 3: ") + RowsFrom +
           Literally("47 lack that scan's data, and every row that of any later scan")},
      {"JpegProgressiveCutBetweenScans", Cut(progressive, scans[3]), ImageJpeg, 64, 48,
       Literally("the file ends after scan 3, without the marker that ends an image: any later scans are missing")},
      {"JpegEndMarkerInItsData", WithEndMarkerHalfway(baseline), ImageJpeg, 64, 48,
       Literally("the image data is damaged from row ") + "[0-9]+" +
           Literally(" on (the decoder reports \"Corrupt JPEG data: premature end of data segment\")")},
      // WebP: rows libwebp did not decode, later frames.
      {"WebpCut", Cut(webp, webp.size() * 2 / 3), ImageWebp, 96, 64, ends + RowsFrom + "63 are black", webp},
      {"WebpAnimation", animation, ImageWebp, 40, 24, Literally("1 later frame is left out: only the first is converted")},
      // Clean: nothing degraded, whatever a file's spare bytes hold.
      {"BmpWithoutAlpha", BuildBmp(Bmp32(4, 3, 40, {}, Zero)), ImageBmp, 4, 3, ""},
      {"BmpOpaqueAlpha", BuildBmp(Bmp32(4, 3, 108, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, Opaque)), ImageBmp, 4, 3, ""},
      {"PngWhole", rgbPng, ImagePng, 160, 120, ""},
      {"GifWhole", gif, ImageGif, 120, 80, ""},
      {"JpegWhole", progressive, ImageJpeg, 64, 48, ""},
      {"JpegWithoutItsEndMarker", Cut(baseline, baseline.size() - 2), ImageJpeg, 64, 48, ""},
      {"WebpWhole", webp, ImageWebp, 96, 64, ""},
  };
}

}  // namespace zadtest
