// Writes the images that the Windows DLL and the Linux library convert side by side:
// BMP files of every header size and depth (bit fields of several layouts and RLE8 and
// RLE4 codes among them), PNG images of every colour type, depth and interlacing, JPEG
// images of every sampling, coding and scan structure, GIF images with each kind of
// colour table, transparency, interlacing and placement on their screen, WebP images
// lossless and lossy, with and without alpha, and animations whose first frame lies on
// a larger canvas, and damaged files of each type. Writes manifest.txt beside them, one "TYPE WIDTH HEIGHT NAME" line
// per image, for dll_host.
//
//   zadsplash_fixture_writer OUTDIR
//
// The pixel content is a fixed pattern of gradients and steps, so every run writes the
// same files; the files themselves are made by the tests' fixture writers (BMP laid out
// byte by byte, PNG with libpng's writer, JPEG with the JPEG library's compressor, GIF
// with giflib's encoder, WebP with libwebp's encoder and muxer).
//
// huge.txt lists files whose headers claim sizes beyond a 32-bit address space; only the
// Windows DLL converts them (a 64-bit process might really allocate the 4 GB they claim).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/gif_writer.h"
#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "support/temp_dir.h"
#include "support/webp_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Rgba {
  uint8_t r, g, b, a;
};

// Smooth gradients across the image with a coarser colour step pattern laid over them,
// so that both exact palette colours and error diffusion are exercised.
Rgba Pattern(int x, int y, int w, int h) {
  const int r = w > 1 ? x * 255 / (w - 1) : 128;
  const int g = h > 1 ? y * 255 / (h - 1) : 128;
  const int b = ((x / 3 + y / 2) * 51) & 0xFF;
  const int a = ((x + 2 * y) * 37) & 0xFF;
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
          static_cast<uint8_t>(a)};
}

int PatternIndex(int x, int y, int colours) { return (x * 3 + y * 5 + (x * y) % 7) % colours; }

void Save(const std::string& path, const Bytes& bytes) { zadtest::WriteFileBytes(path, bytes); }

Bytes Load(const std::string& path) { return zadtest::ReadFileBytes(path); }

// ---- BMP ----------------------------------------------------------------------------

struct BmpSpec {
  int headerSize;  // 12, 40, 108 or 124
  int bits;        // 1, 2, 4, 8, 16, 24, 32
  int width, height;
  uint32_t compression = 0;  // 16 bits: 0 is 5-5-5, 3 (bit fields) is 5-6-5 unless masks say
                             // otherwise; 1 and 2: RLE8 and RLE4 codes instead of rows
  int tableEntries = -1;     // colours used; -1: the full table of the depth
  int indexColours = -1;     // indices written range over this many; -1: the table's
  std::vector<uint32_t> masks = {};  // bit fields: red, green, blue (and alpha)
};

constexpr uint32_t RunLength8 = 1, RunLength4 = 2, BitFields = 3, AlphaBitFields = 6;

// A colour channel of 8 bits placed under a mask: cut to the mask's width, or widened
// with low bits that differ from pixel to pixel.
uint32_t UnderMask(uint32_t mask, int value, int x) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  int bits = 0;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0) ++bits;
  const uint64_t wide = bits <= 8 ? static_cast<uint64_t>(value) >> (8 - bits)
                                  : static_cast<uint64_t>(value) << (bits - 8) | ((x * 37u) & ((1u << (bits - 8)) - 1));
  return static_cast<uint32_t>(wide << shift) & mask;
}

// Runs of one index between stretches of the busy pattern, so that encoded and absolute
// runs both occur.
int RunIndex(int x, int y, int colours) { return x % 13 < 6 ? (x / 6 + y) % colours : PatternIndex(x, y, colours); }

// Indices from..to - 1 of a row as run-length codes: repeats as encoded runs, the rest
// as absolute runs, two indices a byte for RLE4.
void PutRunLengthSpan(Bytes& codes, const std::vector<int>& row, int from, int to, bool fourBits) {
  namespace rle = zadtest::rle;
  int x = from;
  while (x < to) {
    int same = 1;
    while (x + same < to && same < 255 && row[x + same] == row[x]) ++same;
    Bytes code;
    if (same >= 3 || to - x < 3) {
      const int count = same >= 3 ? same : 1;
      code = rle::Run(static_cast<uint8_t>(count), static_cast<uint8_t>(fourBits ? row[x] << 4 | row[x] : row[x]));
      x += count;
    } else {
      int count = 0;
      while (x + count < to && count < 255 && (count < 3 || row[x + count] != row[x + count - 1])) ++count;
      Bytes pixels;
      for (int i = 0; i < count; i += fourBits ? 2 : 1) {
        const int high = row[x + i];
        const int low = fourBits && i + 1 < count ? row[x + i + 1] : 0;
        pixels.push_back(static_cast<uint8_t>(fourBits ? high << 4 | low : high));
      }
      code = rle::Absolute(static_cast<uint8_t>(count), pixels);
      x += count;
    }
    codes.insert(codes.end(), code.begin(), code.end());
  }
}

// One row as run-length codes, the escapes in turn: every third row ends early (its
// last 3 pixels left to index 0), every third skips 3 pixels with a delta; the top row
// ends the bitmap, every other row ends its line.
void PutRunLengthRow(Bytes& codes, const std::vector<int>& row, bool fourBits, bool topRow, int y) {
  const int width = static_cast<int>(row.size());
  if (y % 3 == 1) {
    PutRunLengthSpan(codes, row, 0, width - 3, fourBits);
  } else if (y % 3 == 2) {
    PutRunLengthSpan(codes, row, 0, 2, fourBits);
    const Bytes delta = zadtest::rle::Delta(3, 0);
    codes.insert(codes.end(), delta.begin(), delta.end());
    PutRunLengthSpan(codes, row, 5, width, fourBits);
  } else {
    PutRunLengthSpan(codes, row, 0, width, fourBits);
  }
  const Bytes end = topRow ? zadtest::rle::EndOfBitmap() : zadtest::rle::EndOfLine();
  codes.insert(codes.end(), end.begin(), end.end());
}

// One file row of the pattern in the file's own layout, unpadded.
Bytes PatternRow(const BmpSpec& s, int row, int colours, const std::vector<uint32_t>& masks) {
  Bytes line(zadtest::BmpRowBytes(s.width, s.bits), 0);
  for (int x = 0; x < s.width; ++x) {
    const Rgba c = Pattern(x, row, s.width, s.height);
    if (s.bits <= 8) {
      const int per = 8 / s.bits;
      const int shift = 8 - s.bits * (x % per + 1);
      line[x / per] |= static_cast<uint8_t>(PatternIndex(x, row, colours) << shift);
    } else if (!masks.empty()) {
      uint32_t v = UnderMask(masks[0], c.r, x) | UnderMask(masks[1], c.g, x) | UnderMask(masks[2], c.b, x);
      if (masks.size() > 3) v |= UnderMask(masks[3], c.a, x);
      for (int i = 0; i < s.bits / 8; ++i) line[s.bits / 8 * x + i] = static_cast<uint8_t>(v >> (8 * i));
    } else if (s.bits == 16) {
      const uint32_t v = ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
      line[2 * x] = v & 0xFF;
      line[2 * x + 1] = v >> 8;
    } else {
      const int step = s.bits / 8;
      line[step * x] = c.b;
      line[step * x + 1] = c.g;
      line[step * x + 2] = c.r;
      if (step == 4) line[step * x + 3] = c.a;
    }
  }
  return line;
}

// The file, laid out by the tests' bitmap writer.
Bytes WriteBmp(const BmpSpec& s) {
  const int full = s.bits <= 8 ? 1 << s.bits : 0;
  const int entries = s.tableEntries < 0 ? full : s.tableEntries;
  const bool fields = (s.compression == BitFields || s.compression == AlphaBitFields) && (s.bits == 16 || s.bits == 32);
  zadtest::BmpSpec spec;
  spec.headerSize = static_cast<uint32_t>(s.headerSize);
  spec.width = s.width;
  spec.height = s.height;
  spec.bitCount = static_cast<uint16_t>(s.bits);
  spec.compression = s.compression;
  spec.colourUsed = s.tableEntries < 0 ? 0 : static_cast<uint32_t>(s.tableEntries);
  if (fields) spec.masks = s.masks.empty() ? std::vector<uint32_t>{0xF800, 0x07E0, 0x001F} : s.masks;
  for (int i = 0; i < entries; ++i) {
    const Rgba c = Pattern(i * 5, i * 3, full ? full * 5 : 1, full ? full * 3 : 1);
    spec.table.push_back({c.r, c.g, c.b});
  }
  const int colours = s.indexColours > 0 ? s.indexColours : (entries > 0 ? entries : 1);
  for (int row = 0; row < s.height; ++row) {
    if (s.compression != RunLength8 && s.compression != RunLength4) {
      spec.rows.push_back(PatternRow(s, row, colours, spec.masks));
    }
  }
  if (s.compression == RunLength8 || s.compression == RunLength4) {
    for (int row = s.height - 1; row >= 0; --row) {  // bottom row first
      std::vector<int> indices;
      for (int x = 0; x < s.width; ++x) indices.push_back(RunIndex(x, row, colours));
      PutRunLengthRow(spec.codes, indices, s.compression == RunLength4, row == 0, row);
    }
  }
  return zadtest::BuildBmp(spec);
}

// ---- PNG ----------------------------------------------------------------------------

struct PngSpec {
  int colourType;  // PNG_COLOR_TYPE_*
  int depth;
  int width, height;
  bool interlaced = false;
  int paletteEntries = 0;   // colour type 3: PLTE length (indices may go beyond it)
  int transparency = 0;     // colour type 3: alpha entries; 0, 2: a colour key
};

void WritePng(const std::string& path, const PngSpec& s) {
  zadtest::PngImage image;
  image.width = static_cast<uint32_t>(s.width);
  image.height = static_cast<uint32_t>(s.height);
  image.colourType = s.colourType;
  image.bitDepth = s.depth;
  image.interlaced = s.interlaced;
  const int maxSample = (1 << s.depth) - 1;
  if (s.colourType == zadtest::PngTypePalette) {
    for (int i = 0; i < s.paletteEntries; ++i) {
      const Rgba c = Pattern(i * 7, i * 11, 7 * s.paletteEntries, 11 * s.paletteEntries);
      image.palette.insert(image.palette.end(), {c.r, c.g, c.b});
    }
    for (int i = 0; i < s.transparency; ++i) image.transparentAlpha.push_back(static_cast<uint8_t>(i * 255 / s.transparency));
  } else if (s.transparency) {
    // The key is the colour of pixel (0, 0), so some pixels match it.
    const Rgba c = Pattern(0, 0, s.width, s.height);
    const auto scale = [&](uint8_t v) { return static_cast<uint16_t>(v * maxSample / 255); };
    if (s.colourType == zadtest::PngTypeGrey) {
      image.transparentKey = {scale(c.r)};
    } else {
      image.transparentKey = {scale(c.r), scale(c.g), scale(c.b)};
    }
  }

  const int channels = zadtest::PngChannels(s.colourType);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const Rgba c = Pattern(x, y, s.width, s.height);
      uint32_t samples[4];
      if (s.colourType == zadtest::PngTypePalette) {
        // Indices range over the whole depth, so a short PLTE leaves some unmatched.
        samples[0] = PatternIndex(x, y, maxSample + 1);
      } else if (s.colourType == zadtest::PngTypeGrey || s.colourType == zadtest::PngTypeGreyAlpha) {
        samples[0] = ((c.r + c.g + c.b) / 3) * maxSample / 255;
        samples[1] = c.a * maxSample / 255;
      } else {
        samples[0] = c.r * maxSample / 255;
        samples[1] = c.g * maxSample / 255;
        samples[2] = c.b * maxSample / 255;
        samples[3] = c.a * maxSample / 255;
      }
      // At 16 bits the low byte gets its own pattern, so that it matters if read wrongly.
      for (int ch = 0; ch < channels; ++ch) {
        uint32_t v = samples[ch];
        if (s.depth == 16) v = (v & 0xFF00) | ((x * 29 + y * 13 + ch * 71) & 0xFF);
        image.samples.push_back(static_cast<uint16_t>(v));
      }
    }
  }
  Save(path, zadtest::EncodePng(image));
}

// ---- JPEG ---------------------------------------------------------------------------

struct JpegSpec {
  int components;  // 1 grey, 3 colour, 4 CMYK
  int width, height;
  int hSample = 1, vSample = 1;  // of the first component; the others are 1 x 1
  bool progressive = false;
  bool arithmetic = false;
  bool scanPerComponent = false;  // sequential, one scan for each component
  bool rgbColourSpace = false;    // three components stored as RGB, not YCbCr
  int restartRows = 0;
  int quality = 85;
};

void WriteJpeg(const std::string& path, const JpegSpec& s) {
  zadtest::JpegOptions options;
  options.space = s.components == 1   ? zadtest::JpegSpace::Grey
                  : s.components == 4 ? zadtest::JpegSpace::Cmyk
                  : s.rgbColourSpace  ? zadtest::JpegSpace::Rgb
                                      : zadtest::JpegSpace::YCbCr;
  options.lumaH = s.hSample;
  options.lumaV = s.vSample;
  options.progressive = s.progressive;
  options.arithmetic = s.arithmetic;
  options.separateScans = s.scanPerComponent;
  // A restart every MCU row: as many MCUs as span the width.
  constexpr int BlockSize = 8;
  const int mcuWidth = BlockSize * s.hSample;
  options.restartInterval = static_cast<unsigned>(s.restartRows * ((s.width + mcuWidth - 1) / mcuWidth));
  options.quality = s.quality;

  Bytes samples;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const Rgba c = Pattern(x, y, s.width, s.height);
      const uint8_t values[4] = {c.r, c.g, c.b, c.a};
      if (s.components == 1) {
        samples.push_back(static_cast<uint8_t>((c.r + c.g + c.b) / 3));
      } else {
        samples.insert(samples.end(), values, values + s.components);
      }
    }
  }
  Save(path, zadtest::WriteJpeg(s.width, s.height, samples, options));
}

// A PNG datastream of the given header whose image data holds only a few rows' worth.
Bytes WriteShortPng(uint32_t width, uint32_t height, int depth, int colourType) {
  std::vector<zadtest::PngChunk> chunks;
  chunks.push_back(zadtest::MakePngChunk("IHDR", zadtest::PngIhdrData(width, height, depth, colourType, false)));
  if (colourType == zadtest::PngTypePalette) chunks.push_back(zadtest::MakePngChunk("PLTE", Bytes{0, 0, 0, 255, 255, 255}));
  chunks.push_back(zadtest::MakePngChunk("IDAT", zadtest::DeflateBytes(Bytes(1000, 0))));  // filter 0, zero samples
  chunks.push_back(zadtest::MakePngChunk("IEND", Bytes{}));
  return zadtest::JoinPngChunks(chunks);
}

// A JPEG image whose frame header is changed to claim width x height.
Bytes ClaimJpegSize(Bytes jpeg, uint16_t width, uint16_t height) {
  for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = height >> 8;
      jpeg[i + 6] = height & 0xFF;
      jpeg[i + 7] = width >> 8;
      jpeg[i + 8] = width & 0xFF;
      return jpeg;
    }
  }
  throw std::runtime_error("no frame header");
}

// ---- the set --------------------------------------------------------------------------

class FixtureSet {
 public:
  explicit FixtureSet(std::string dir)
      : dir_(std::move(dir)), manifest_(dir_ + "/manifest.txt"), huge_(dir_ + "/huge.txt") {}

  void Add(int type, int width, int height, const std::string& name) {
    manifest_ << type << ' ' << width << ' ' << height << ' ' << name << '\n';
  }
  // A file whose header claims more than a 32-bit process can hold; it must fail. Its
  // manifest line gives a small size, since the host cannot hold the claimed one either.
  void AddHuge(int type, const std::string& name, const Bytes& bytes) {
    Save(Path(name), bytes);
    huge_ << type << " 4 4 " << name << " fails\n";
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void Bmp(const std::string& name, const BmpSpec& s) {
    Save(Path(name), WriteBmp(s));
    Add(ImageBmp, s.width, s.height, name);
  }
  void Png(const std::string& name, const PngSpec& s) {
    WritePng(Path(name), s);
    Add(ImagePng, s.width, s.height, name);
  }
  void Jpeg(const std::string& name, const JpegSpec& s) {
    WriteJpeg(Path(name), s);
    Add(ImageJpeg, s.width, s.height, name);
  }
  void Gif(const std::string& name, const zadtest::GifImage& image) {
    Save(Path(name), zadtest::EncodeGif(image));
    Add(ImageGif, image.screenWidth, image.screenHeight, name);
  }
  void Webp(const std::string& name, const Bytes& webp, int width, int height) {
    Save(Path(name), webp);
    Add(ImageWebp, width, height, name);
  }
  // A copy of an image with its bytes changed by edit, converted as the given type.
  void Damaged(const std::string& from, const std::string& name, int type, int width, int height,
               const std::function<void(Bytes&)>& edit) {
    Bytes bytes = Load(Path(from));
    edit(bytes);
    Save(Path(name), bytes);
    Add(type, width, height, name);
  }

  static constexpr int ImageBmp = 0, ImageJpeg = 1, ImagePng = 2, ImageGif = 3, ImageWebp = 4;

 private:
  std::string dir_;
  std::ofstream manifest_;
  std::ofstream huge_;
};

// A GIF of the pattern's indices into a table of colours entries, filling its screen.
zadtest::GifImage GifPattern(int width, int height, int colours) {
  zadtest::GifImage image;
  image.screenWidth = image.width = static_cast<uint16_t>(width);
  image.screenHeight = image.height = static_cast<uint16_t>(height);
  for (int i = 0; i < colours; ++i) {
    const Rgba c = Pattern(i, colours - 1 - i, colours, colours);
    image.globalTable.insert(image.globalTable.end(), {c.r, c.g, c.b});
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.indices.push_back(static_cast<uint8_t>(PatternIndex(x, y, colours)));
  }
  return image;
}

// The GIF with its image moved to (left, top) on a screen of the given size.
zadtest::GifImage OnScreen(zadtest::GifImage image, int screenWidth, int screenHeight, int left, int top) {
  image.screenWidth = static_cast<uint16_t>(screenWidth);
  image.screenHeight = static_cast<uint16_t>(screenHeight);
  image.left = static_cast<uint16_t>(left);
  image.top = static_cast<uint16_t>(top);
  return image;
}

void WriteGifs(FixtureSet& set) {
  set.Gif("gif_global16.gif", GifPattern(31, 17, 16));
  zadtest::GifImage full = GifPattern(40, 24, 256);
  full.gif89 = false;
  set.Gif("gif87a_global256.gif", full);
  zadtest::GifImage local = GifPattern(21, 11, 4);
  local.localTable = GifPattern(1, 1, 4).globalTable;
  std::reverse(local.localTable.begin(), local.localTable.end());
  local.interlaced = true;
  local.transparentIndex = 2;
  set.Gif("gif_local_interlaced_keyed.gif", local);
  set.Gif("gif_placed.gif", OnScreen(GifPattern(13, 7, 16), 29, 15, 20, 9));
  zadtest::GifImage keyed = OnScreen(GifPattern(13, 7, 8), 19, 11, 3, 2);
  keyed.transparentIndex = 5;
  set.Gif("gif_placed_keyed.gif", keyed);
  zadtest::GifImage none = GifPattern(4, 4, 2);
  none.hasImage = false;
  set.Gif("gif_no_image.gif", none);
  set.Damaged("gif87a_global256.gif", "gif_cut.gif", FixtureSet::ImageGif, 40, 24,
              [](Bytes& b) { b.resize(b.size() * 2 / 3); });
}

// The pattern as a WebP still image, with a little noise in the low bits of each
// colour, so that the coded data of the larger images spans many pieces of the file.
Bytes WebpPattern(int width, int height, zadtest::WebpCoding coding, bool alpha) {
  zadtest::WebpStill still;
  still.picture.width = static_cast<uint32_t>(width);
  still.picture.height = static_cast<uint32_t>(height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba c = Pattern(x, y, width, height);
      const uint8_t noise = static_cast<uint8_t>((static_cast<uint32_t>(x * 7 + y * 13) * 2654435761u) >> 29);
      still.picture.rgba.insert(still.picture.rgba.end(),
                                {static_cast<uint8_t>(c.r ^ noise), static_cast<uint8_t>(c.g ^ noise),
                                 static_cast<uint8_t>(c.b ^ noise), c.a});
    }
  }
  still.coding = coding;
  still.alpha = alpha;
  return zadtest::EncodeWebp(still);
}

void WriteWebps(FixtureSet& set) {
  using zadtest::WebpCoding;
  set.Webp("webp_lossless.webp", WebpPattern(31, 17, WebpCoding::Lossless, false), 31, 17);
  set.Webp("webp_lossless_alpha.webp", WebpPattern(31, 17, WebpCoding::Lossless, true), 31, 17);
  set.Webp("webp_lossy.webp", WebpPattern(33, 19, WebpCoding::Lossy, false), 33, 19);
  set.Webp("webp_lossy_alpha.webp", WebpPattern(33, 19, WebpCoding::Lossy, true), 33, 19);
  // Files of several pieces: decoded in several calls of the incremental decoder.
  set.Webp("webp_lossy_large.webp", WebpPattern(320, 240, WebpCoding::Lossy, true), 320, 240);
  set.Webp("webp_lossless_large.webp", WebpPattern(200, 150, WebpCoding::Lossless, true), 200, 150);
  set.Webp("webp_animation_placed.webp",
           zadtest::AssembleWebpAnimation(
               40, 30, {{WebpPattern(17, 11, WebpCoding::Lossy, false), 6, 4},
                        {WebpPattern(40, 30, WebpCoding::Lossless, false), 0, 0}}),
           40, 30);
  set.Damaged("webp_lossy_large.webp", "webp_lossy_cut.webp", FixtureSet::ImageWebp, 320, 240,
              [](Bytes& b) { b.resize(b.size() * 2 / 3); });
  set.Damaged("webp_lossless_large.webp", "webp_lossless_cut.webp", FixtureSet::ImageWebp, 200, 150,
              [](Bytes& b) { b.resize(b.size() / 2); });
  set.Damaged("webp_lossy.webp", "webp_cut_before_rows.webp", FixtureSet::ImageWebp, 33, 19,
              [](Bytes& b) { b.resize(40); });
}

void WriteAll(FixtureSet& set) {
  // BMP: every header size and bit count, odd widths for row padding, partial tables.
  set.Bmp("os2_1bit.bmp", {12, 1, 19, 5});
  set.Bmp("os2_4bit.bmp", {12, 4, 13, 7});
  set.Bmp("os2_8bit.bmp", {12, 8, 13, 7});
  set.Bmp("os2_24bit.bmp", {12, 24, 13, 7});
  set.Bmp("win_1bit.bmp", {40, 1, 19, 5});
  set.Bmp("win_2bit.bmp", {40, 2, 11, 6});
  set.Bmp("win_4bit_short_table.bmp", {40, 4, 13, 7, 0, 10, 16});
  set.Bmp("win_8bit.bmp", {40, 8, 13, 7});
  set.Bmp("win_8bit_index_beyond_table.bmp", {40, 8, 13, 7, 0, 4, 9});
  set.Bmp("win_16bit_555.bmp", {40, 16, 13, 7, 0});
  set.Bmp("win_16bit_565.bmp", {40, 16, 13, 7, 3});
  set.Bmp("win_24bit.bmp", {40, 24, 13, 7});
  set.Bmp("win_32bit.bmp", {40, 32, 13, 7});
  set.Bmp("v4_24bit.bmp", {108, 24, 13, 7});
  set.Bmp("v5_32bit.bmp", {124, 32, 33, 9});
  set.Bmp("win_16bit_444_alpha.bmp", {40, 16, 13, 7, AlphaBitFields, -1, -1, {0x0F00, 0x00F0, 0x000F, 0xF000}});
  set.Bmp("win_16bit_231.bmp", {40, 16, 13, 7, BitFields, -1, -1, {0x0030, 0x000E, 0x0001}});
  set.Bmp("v4_16bit_no_red.bmp", {108, 16, 13, 7, BitFields, -1, -1, {0, 0x07E0, 0x001F}});
  set.Bmp("win_32bit_101010.bmp", {40, 32, 13, 7, BitFields, -1, -1, {0x3FF00000, 0x000FFC00, 0x000003FF}});
  set.Bmp("v5_32bit_rgbx.bmp", {124, 32, 33, 9, BitFields, -1, -1, {0x000000FF, 0x0000FF00, 0x00FF0000}});
  set.Bmp("win_32bit_xrgb.bmp", {40, 32, 13, 7, BitFields, -1, -1, {0xFF000000, 0x00FF0000, 0x0000FF00}});
  set.Bmp("win_rle8.bmp", {40, 8, 33, 9, RunLength8});
  set.Bmp("win_rle8_short_table.bmp", {40, 8, 13, 7, RunLength8, 10, 16});
  set.Bmp("win_rle4.bmp", {40, 4, 33, 9, RunLength4});
  set.Bmp("v5_rle4_odd.bmp", {124, 4, 13, 7, RunLength4});

  // PNG: every colour type and bit depth, transparency of each kind, Adam7.
  for (int depth : {1, 2, 4, 8, 16}) {
    set.Png("grey" + std::to_string(depth) + ".png", {zadtest::PngTypeGrey, depth, 13, 7});
  }
  set.Png("grey8_key.png", {zadtest::PngTypeGrey, 8, 13, 7, false, 0, 1});
  set.Png("grey_alpha8.png", {zadtest::PngTypeGreyAlpha, 8, 13, 7});
  set.Png("grey_alpha16.png", {zadtest::PngTypeGreyAlpha, 16, 13, 7});
  for (int depth : {1, 2, 4, 8}) {
    set.Png("palette" + std::to_string(depth) + ".png",
            {zadtest::PngTypePalette, depth, 13, 7, false, 1 << depth});
  }
  set.Png("palette8_alpha.png", {zadtest::PngTypePalette, 8, 13, 7, false, 256, 40});
  set.Png("palette4_short_plte.png", {zadtest::PngTypePalette, 4, 13, 7, false, 5});
  set.Png("rgb8.png", {zadtest::PngTypeRgb, 8, 13, 7});
  set.Png("rgb16.png", {zadtest::PngTypeRgb, 16, 13, 7});
  set.Png("rgb8_key.png", {zadtest::PngTypeRgb, 8, 13, 7, false, 0, 1});
  set.Png("rgba8.png", {zadtest::PngTypeRgba, 8, 13, 7});
  set.Png("rgba16.png", {zadtest::PngTypeRgba, 16, 13, 7});
  set.Png("rgb8_adam7.png", {zadtest::PngTypeRgb, 8, 21, 11, true});
  set.Png("palette2_adam7.png", {zadtest::PngTypePalette, 2, 9, 10, true, 4});
  set.Png("rgba8_adam7_1x1.png", {zadtest::PngTypeRgba, 8, 1, 1, true});

  // JPEG: samplings, greyscale, RGB storage, restart intervals, arithmetic coding, and
  // multi-scan images whose coefficient buffers exceed the decoder's memory budget.
  set.Jpeg("ycc444.jpg", {3, 31, 17});
  set.Jpeg("ycc422.jpg", {3, 31, 17, 2, 1});
  set.Jpeg("ycc420.jpg", {3, 31, 17, 2, 2});
  set.Jpeg("grey.jpg", {1, 29, 15});
  JpegSpec rgb{3, 24, 16};
  rgb.rgbColourSpace = true;
  set.Jpeg("rgb.jpg", rgb);
  JpegSpec restart{3, 40, 24, 2, 2};
  restart.restartRows = 1;
  set.Jpeg("ycc420_restart.jpg", restart);
  JpegSpec arithmetic{3, 31, 17, 2, 2};
  arithmetic.arithmetic = true;
  set.Jpeg("ycc420_arithmetic.jpg", arithmetic);
  JpegSpec progressive{3, 128, 128};
  progressive.progressive = true;
  set.Jpeg("ycc444_progressive.jpg", progressive);
  JpegSpec progressiveGrey{1, 200, 160};
  progressiveGrey.progressive = true;
  set.Jpeg("grey_progressive.jpg", progressiveGrey);
  JpegSpec perScan{3, 128, 96, 2, 2};
  perScan.scanPerComponent = true;
  set.Jpeg("ycc420_scan_per_component.jpg", perScan);
  JpegSpec arithmeticProgressive{3, 64, 48, 2, 1};
  arithmeticProgressive.progressive = true;
  arithmeticProgressive.arithmetic = true;
  set.Jpeg("ycc422_arithmetic_progressive.jpg", arithmeticProgressive);
  set.Jpeg("cmyk.jpg", {4, 16, 8});

  WriteGifs(set);
  WriteWebps(set);

  // Damaged and mismatched input: every platform must fail them alike.
  const auto cut = [](size_t keep) { return [keep](Bytes& b) { b.resize(keep < b.size() ? keep : b.size()); }; };
  set.Damaged("win_24bit.bmp", "bmp_rows_cut.bmp", FixtureSet::ImageBmp, 13, 7, [](Bytes& b) { b.resize(b.size() - 100); });
  set.Damaged("win_rle8.bmp", "bmp_rle8_cut.bmp", FixtureSet::ImageBmp, 33, 9, [](Bytes& b) { b.resize(b.size() * 2 / 3); });
  set.Damaged("win_32bit_101010.bmp", "bmp_masked_rows_cut.bmp", FixtureSet::ImageBmp, 13, 7,
              [](Bytes& b) { b.resize(b.size() - 70); });
  set.Damaged("win_8bit.bmp", "bmp_headers_cut.bmp", FixtureSet::ImageBmp, 13, 7, cut(40));
  set.Damaged("win_24bit.bmp", "bmp_bad_magic.bmp", FixtureSet::ImageBmp, 13, 7, [](Bytes& b) { b[1] = 'X'; });
  set.Damaged("rgb8.png", "png_cut.png", FixtureSet::ImagePng, 13, 7, [](Bytes& b) { b.resize(b.size() / 2); });
  set.Damaged("rgb8_adam7.png", "png_bad_crc.png", FixtureSet::ImagePng, 21, 11, [](Bytes& b) { b[b.size() - 20] ^= 0x55; });
  set.Damaged("ycc420.jpg", "jpeg_cut.jpg", FixtureSet::ImageJpeg, 31, 17, [](Bytes& b) { b.resize(b.size() * 2 / 3); });
  set.Damaged("ycc444_progressive.jpg", "jpeg_progressive_cut.jpg", FixtureSet::ImageJpeg, 128, 128,
              [](Bytes& b) { b.resize(b.size() / 2); });
  set.Damaged("rgb8.png", "png_as_bmp.png", FixtureSet::ImageBmp, 13, 7, [](Bytes&) {});
  set.Damaged("win_24bit.bmp", "bmp_as_jpeg.bmp", FixtureSet::ImageJpeg, 13, 7, [](Bytes&) {});
  set.Damaged("rgb8.png", "png_as_gif.png", FixtureSet::ImageGif, 13, 7, [](Bytes&) {});
  set.Damaged("rgb8.png", "png_as_webp.png", FixtureSet::ImageWebp, 13, 7, [](Bytes&) {});
  set.Damaged("rgb8.png", "png_unknown_type.png", 5, 13, 7, [](Bytes&) {});
  set.Add(FixtureSet::ImagePng, 4, 4, "missing.png");

  // Claimed sizes that a 32-bit process cannot hold: 4 GB frames (BMP, PNG, JPEG, a WebP
  // canvas around one pixel), and a 1-bit frame of 512 MB whose 8-bit remap would need
  // 4 GB.
  Bytes hugeBmp = WriteBmp({40, 8, 2, 2});
  for (int at : {18, 22}) {  // width and height: 65535
    hugeBmp[at] = hugeBmp[at + 1] = 0xFF;
    hugeBmp[at + 2] = hugeBmp[at + 3] = 0;
  }
  set.AddHuge(FixtureSet::ImageBmp, "huge_8bit.bmp", hugeBmp);
  set.AddHuge(FixtureSet::ImagePng, "huge_grey8.png", WriteShortPng(65535, 65535, 8, zadtest::PngTypeGrey));
  set.AddHuge(FixtureSet::ImagePng, "huge_palette1.png", WriteShortPng(65535, 65535, 1, zadtest::PngTypePalette));
  set.AddHuge(FixtureSet::ImageJpeg, "huge_grey.jpg", ClaimJpegSize(Load(set.Path("grey.jpg")), 65500, 65500));
  set.AddHuge(FixtureSet::ImageWebp, "huge_canvas.webp",
              zadtest::AssembleWebpAnimation(65535, 65535, {{WebpPattern(1, 1, zadtest::WebpCoding::Lossless, false), 0, 0}}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  try {
    FixtureSet set(argv[1]);
    WriteAll(set);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
