// Images handed over in memory and outputs into the host's buffers, through the shared
// library's exports as a host calls them: every memory road gives what the file road
// gives (the same size, pixels, bytes and reasons, the file's path in a reason replaced by
// "the image in memory"), the type by content picks the same decoder as the stated type,
// a stated type that the content contradicts is named in the reason, and what only a
// buffer can meet (too small, C source) is refused in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/bmp_writer.h"
#include "support/gif_writer.h"
#include "support/host_conversion.h"
#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "support/webp_writer.h"
#include "zadsplash.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zadtest::GuardEntries;
using zadtest::Untouched;

constexpr char InMemory[] = "the image in memory";
constexpr char Buffer[] = "the output buffer";

struct Image {
  std::string name;
  Bytes bytes;
  int type;
};

Bytes Bmp(int32_t width, int32_t height) {
  return zadtest::BuildBmp(zadtest::Bmp24Spec(width, height, zadtest::PatternSamples(width, height, 3)));
}

Bytes RgbaPng(uint32_t width, uint32_t height, bool interlaced) {
  zadtest::PngImage png;
  png.width = width;
  png.height = height;
  png.colourType = zadtest::PngTypeRgba;
  png.interlaced = interlaced;
  for (uint8_t s : zadtest::PatternSamples(static_cast<int>(width), static_cast<int>(height), 4)) png.samples.push_back(s);
  return zadtest::EncodePng(png);
}

Bytes Jpeg(int width, int height, bool progressive) {
  zadtest::JpegOptions options;
  options.progressive = progressive;
  return zadtest::WriteJpeg(width, height, zadtest::PatternSamples(width, height, 3), options);
}

Bytes Gif(uint16_t width, uint16_t height) {
  zadtest::GifImage gif;
  gif.screenWidth = width;
  gif.screenHeight = height;
  gif.globalTable = {0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 255, 255};
  gif.globalTable.resize(4 * 3, 0x80);
  gif.width = width;
  gif.height = static_cast<uint16_t>(height - 2);
  gif.top = 1;
  gif.transparentIndex = 2;
  for (uint32_t i = 0; i < uint32_t{gif.width} * gif.height; ++i) gif.indices.push_back(static_cast<uint8_t>(i * 7 % 4));
  return zadtest::EncodeGif(gif);
}

Bytes Webp(uint32_t width, uint32_t height, zadtest::WebpCoding coding, bool alpha) {
  zadtest::WebpStill still;
  still.picture = zadtest::MakeRgbaPicture(width, height, 5, alpha);
  still.coding = coding;
  still.alpha = alpha;
  return zadtest::EncodeWebp(still);
}

// One image of every type and of every decoder's road (rows read in place or after the
// read, one scan or several, lossy or lossless).
std::vector<Image> EveryType() {
  return {
      {"bmp", Bmp(23, 11), ImageBmp},
      {"png", RgbaPng(19, 9, false), ImagePng},
      {"png-interlaced", RgbaPng(17, 13, true), ImagePng},
      {"jpeg", Jpeg(21, 10, false), ImageJpeg},
      {"jpeg-progressive", Jpeg(24, 16, true), ImageJpeg},
      {"gif", Gif(14, 9), ImageGif},
      {"webp-lossy", Webp(18, 12, zadtest::WebpCoding::Lossy, false), ImageWebp},
      {"webp-lossless-alpha", Webp(15, 7, zadtest::WebpCoding::Lossless, true), ImageWebp},
  };
}

// The image files of the test data (hostile regressions, files of common tools), each as
// the type its extension names.
std::vector<Image> DataFiles() {
  std::vector<Image> images;
  for (const char* folder : {"/regressions", "/realworld"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ZADSPLASH_TEST_DATA) + folder)) {
      std::string extension = entry.path().extension().string();
      if (extension == ".refused") extension = entry.path().stem().extension().string();
      const struct {
        const char* extension;
        int type;
      } types[] = {{".bmp", ImageBmp}, {".jpg", ImageJpeg}, {".png", ImagePng}, {".gif", ImageGif}, {".webp", ImageWebp}};
      for (const auto& t : types) {
        if (extension == t.extension) {
          images.push_back({entry.path().filename().string(), zadtest::ReadFileBytes(entry.path().string()), t.type});
        }
      }
    }
  }
  std::sort(images.begin(), images.end(), [](const Image& a, const Image& b) { return a.name < b.name; });
  return images;
}

Bytes Cut(const Bytes& bytes, size_t length) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)); }

// What one road gave: the size query's answer, the conversion's, and what it wrote.
struct Road {
  bool sized = false;
  int width = -1;
  int height = -1;
  std::string sizeReason;
  bool converted = false;
  std::string reason;
  std::vector<int> pixels;
  Bytes output;
};

class HostMemory : public zadtest::HostConversion {
 protected:
  void SetUp() override {
    HostConversion::SetUp();
    ASSERT_NE(library_.ZadSplashInputMemory, nullptr);
    ASSERT_NE(library_.ZadSplashOutputMemory, nullptr);
    ASSERT_NE(library_.ZadSplashSymbolName, nullptr);
    ASSERT_NE(library_.ZadSplashLastRecord, nullptr);
  }

  // The reason with the input file's path in place of the words for memory.
  std::string AsMemory(std::string reason) const {
    const std::string path = File("image");
    if (reason.compare(0, path.size() + 1, path + ":") == 0) reason.replace(0, path.size(), InMemory);
    return reason;
  }

  // The size query, then a conversion into kind with an array of the size it gave (none
  // when it refused): the input set by setInput, the output a file.
  template <typename SetInput>
  Road Run(SetInput setInput, int kind) {
    Road road;
    setInput();
    road.sized = library_.ZadSplashImageSize(&road.width, &road.height) != 0;
    road.sizeReason = library_.ZadSplashLastError();
    const std::string output = File("out");
    std::remove(output.c_str());
    library_.ZadSplashOutput(output.c_str());
    const size_t count = road.sized ? size_t(road.width) * size_t(road.height) : 0;
    pixels_.assign(count + GuardEntries, Untouched);
    road.converted = library_.ConvertImage(kind, road.sized ? pixels_.data() : nullptr) != 0;
    road.reason = library_.ZadSplashLastError();
    road.pixels = Pixels();
    if (zadtest::FileExists(output)) road.output = zadtest::ReadFileBytes(output);
    return road;
  }
  Road FromFile(const Bytes& image, int type, int kind) {
    const std::string path = Fixture("image", image);
    return Run([&] { library_.ZadSplashInput(path.c_str(), type); }, kind);
  }
  Road FromMemory(const Bytes& image, int type, int kind) {
    // A copy that goes before the conversion: the library keeps none of the host's bytes.
    Bytes handed = image;
    return Run(
        [&] {
          EXPECT_EQ(library_.ZadSplashInputMemory(handed.data(), handed.size(), type), 1);
          std::fill(handed.begin(), handed.end(), 0xEE);
          Bytes().swap(handed);
        },
        kind);
  }

  void ExpectSameRoads(const Road& file, const Road& memory) {
    EXPECT_EQ(memory.sized, file.sized);
    EXPECT_EQ(memory.width, file.width);
    EXPECT_EQ(memory.height, file.height);
    EXPECT_EQ(memory.sizeReason, AsMemory(file.sizeReason));
    EXPECT_EQ(memory.converted, file.converted);
    EXPECT_EQ(memory.reason, AsMemory(file.reason));
    EXPECT_TRUE(memory.pixels == file.pixels) << "the pixels differ";
    EXPECT_TRUE(memory.output == file.output) << "the outputs differ";
  }

  // A conversion into the host's buffer of capacity bytes (null for none); what
  // ConvertImage answered, with *written and the buffer's bytes after it.
  struct BufferRun {
    bool converted = false;
    std::string reason;
    size_t written = 0;
    Bytes buffer;
  };
  BufferRun IntoBuffer(int kind, size_t capacity, bool nullBuffer = false) {
    BufferRun run;
    run.buffer.assign(capacity + GuardEntries, 0xA5);
    run.written = 12345;
    EXPECT_EQ(library_.ZadSplashOutputMemory(nullBuffer ? nullptr : run.buffer.data(), capacity, &run.written), 1);
    run.converted = library_.ConvertImage(kind, nullptr) != 0;
    run.reason = library_.ZadSplashLastError();
    return run;
  }
};

TEST_F(HostMemory, AnImageInMemoryReadsAsTheSameFileWould) {
  // As it is, and prepared: turned, fitted onto a background and dithered in order.
  for (const bool prepared : {false, true}) {
    ASSERT_EQ(library_.ZadSplashReset(), 1);
    if (prepared) {
      ASSERT_EQ(library_.ZadSplashGeometry(GeometryFit, 30, 20, GeometryRotate90), 1);
      ASSERT_EQ(library_.ZadSplashBackground(0x336699, 1), 1);
      ASSERT_EQ(library_.ZadSplashDither(DitherOrdered, 70), 1);
    }
    for (const Image& image : EveryType()) {
      SCOPED_TRACE(image.name + (prepared ? ", prepared" : ""));
      for (int kind : {OutputBinary, OutputHex, OutputSource}) {
        SCOPED_TRACE(kind);
        const Road file = FromFile(image.bytes, image.type, kind);
        ASSERT_TRUE(file.converted) << file.reason;
        if (prepared) {
          ASSERT_TRUE(file.width == 30 && file.height == 20);
        }
        ExpectSameRoads(file, FromMemory(image.bytes, image.type, kind));
      }
    }
  }
  library_.ZadSplashReset();
}

// Cut anywhere, in the headers, the tables or the data: the decoders read the memory
// stream's ends, positions and seeks exactly as a file's.
TEST_F(HostMemory, CutImagesGiveWhatCutFilesGive) {
  for (const Image& image : EveryType()) {
    const size_t size = image.bytes.size();
    for (size_t length : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{11}, size_t{12}, size_t{13}, size_t{26},
                          size_t{40}, size_t{54}, size / 4, size / 2, size * 3 / 4, size - 1}) {
      if (length >= size) continue;
      SCOPED_TRACE(image.name + " cut to " + std::to_string(length));
      const Bytes cut = Cut(image.bytes, length);
      ExpectSameRoads(FromFile(cut, image.type, OutputBinary), FromMemory(cut, image.type, OutputBinary));
    }
  }
}

// Hostile files (bounds of size and cost, damage) and the files of common tools, stated
// as their type and by content.
TEST_F(HostMemory, TheTestDataGivesWhatItsFilesGive) {
  const std::vector<Image> images = DataFiles();
  ASSERT_GT(images.size(), 100u);
  for (const Image& image : images) {
    SCOPED_TRACE(image.name);
    for (int type : {image.type, int{ImageAuto}}) {
      ExpectSameRoads(FromFile(image.bytes, type, OutputHex), FromMemory(image.bytes, type, OutputHex));
    }
  }
}

TEST_F(HostMemory, RefusedBytesAreNamedAtOnceAndByTheNextCalls) {
  const Bytes bmp = Bmp(4, 3);
  const std::string output = File("out.bin");
  library_.ZadSplashOutput(output.c_str());
  struct Case {
    const char* what;
    const void* data;
    size_t size;
    std::string reason;
  };
  std::vector<Case> cases = {{"a null pointer", nullptr, 10, std::string(InMemory) + ": no bytes to read (a null pointer)"}};
  if (sizeof(size_t) > 4) {
    // Refused for its size before a byte is read.
    cases.push_back({"4 GiB", bmp.data(), size_t(uint64_t{1} << 32),
                     std::string(InMemory) + ": 4294967296 bytes; the library reads images of less than 4 GiB"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(library_.ZadSplashInputMemory(c.data, c.size, ImageBmp), 0);
    EXPECT_EQ(library_.ZadSplashLastError(), c.reason);
    int width = -1, height = -1;
    EXPECT_EQ(library_.ZadSplashImageSize(&width, &height), 0);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(library_.ZadSplashLastError(), c.reason);
    EXPECT_EQ(library_.ConvertImage(OutputBinary, nullptr), 0);
    EXPECT_EQ(library_.ZadSplashLastError(), c.reason);
    EXPECT_FALSE(zadtest::FileExists(output));
  }
  // Accepted bytes clear the reason; no bytes (a null pointer too) read as an empty file.
  for (const void* none : {static_cast<const void*>(bmp.data()), static_cast<const void*>(nullptr)}) {
    EXPECT_EQ(library_.ZadSplashInputMemory(none, 0, ImageBmp), 1);
    EXPECT_STREQ(library_.ZadSplashLastError(), "");
    EXPECT_EQ(library_.ConvertImage(OutputBinary, nullptr), 0);
    EXPECT_EQ(library_.ZadSplashLastError(), std::string(InMemory) + ": not a BMP file (no 'BM' signature)");
  }
  // A path makes a file the input again.
  const std::string path = Fixture("image.bmp", bmp);
  library_.ZadSplashInput(path.c_str(), ImageBmp);
  EXPECT_EQ(library_.ConvertImage(OutputBinary, nullptr), 1) << library_.ZadSplashLastError();
  EXPECT_TRUE(zadtest::FileExists(output));
}

TEST_F(HostMemory, AnOutputInABufferHoldsTheFilesBytes) {
  for (const Image& image : EveryType()) {
    SCOPED_TRACE(image.name);
    for (int kind : {OutputBinary, OutputHex}) {
      SCOPED_TRACE(kind);
      const Road file = FromFile(image.bytes, image.type, kind);
      ASSERT_TRUE(file.converted) << file.reason;
      const size_t needed = file.output.size();
      library_.ZadSplashInputMemory(image.bytes.data(), image.bytes.size(), ImageAuto);

      // Asked with no buffer first: the size it needs, nothing written anywhere.
      const BufferRun asked = IntoBuffer(kind, 0, true);
      EXPECT_FALSE(asked.converted);
      EXPECT_EQ(asked.written, needed);
      EXPECT_EQ(asked.reason, std::string(Buffer) + ": the output takes " + std::to_string(needed) +
                                  " bytes, the buffer holds 0 (nothing written)");
      // One byte short: the buffer keeps every byte it had.
      const BufferRun shortBy1 = IntoBuffer(kind, needed - 1);
      EXPECT_FALSE(shortBy1.converted);
      EXPECT_EQ(shortBy1.written, needed);
      EXPECT_TRUE(std::all_of(shortBy1.buffer.begin(), shortBy1.buffer.end(), [](uint8_t b) { return b == 0xA5; }));
      // Exactly the size, and more: the file's bytes, and nothing after them.
      for (size_t capacity : {needed, needed + 100}) {
        const BufferRun fits = IntoBuffer(kind, capacity);
        ASSERT_TRUE(fits.converted) << fits.reason;
        EXPECT_STREQ(fits.reason.c_str(), "");
        EXPECT_EQ(fits.written, needed);
        EXPECT_TRUE(Bytes(fits.buffer.begin(), fits.buffer.begin() + static_cast<std::ptrdiff_t>(needed)) == file.output);
        EXPECT_TRUE(std::all_of(fits.buffer.begin() + static_cast<std::ptrdiff_t>(needed), fits.buffer.end(),
                                [](uint8_t b) { return b == 0xA5; }));
      }
    }
  }
}

TEST_F(HostMemory, ABufferTakesNoCSourceAndRefusesWhatItCannotHold) {
  const Bytes bmp = Bmp(5, 4);
  library_.ZadSplashInputMemory(bmp.data(), bmp.size(), ImageBmp);
  Bytes buffer(4096, 0xA5);
  size_t written = 777;
  ASSERT_EQ(library_.ZadSplashOutputMemory(buffer.data(), buffer.size(), &written), 1);
  // C source is appended to a file: refused after the conversion, the pixels given.
  pixels_.assign(20 + GuardEntries, Untouched);
  EXPECT_EQ(library_.ConvertImage(OutputSource, pixels_.data()), 0);
  EXPECT_EQ(library_.ZadSplashLastError(),
            std::string(Buffer) + ": takes a binary record or an Intel HEX image; C source is appended to a file "
                                  "(name one with ZadSplashOutput)");
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(PixelsUntouched());
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xA5; }));
  // An input that gives no image leaves nothing written, and says so in *written.
  written = 777;
  library_.ZadSplashInputMemory(bmp.data(), 20, ImageBmp);
  EXPECT_EQ(library_.ConvertImage(OutputBinary, nullptr), 0);
  EXPECT_EQ(written, 0u);
  library_.ZadSplashInputMemory(bmp.data(), bmp.size(), ImageBmp);

  // Pointers a buffer cannot be made of: refused at once and by the next conversion.
  const struct {
    const char* what;
    void* buffer;
    size_t capacity;
    size_t* written;
    std::string reason;
  } refused[] = {
      {"a null written", buffer.data(), buffer.size(), nullptr, ": no place for the size written (a null pointer)"},
      {"a null buffer of 100 bytes", nullptr, 100, &written, ": a null pointer for 100 bytes"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(library_.ZadSplashOutputMemory(c.buffer, c.capacity, c.written), 0);
    EXPECT_EQ(library_.ZadSplashLastError(), Buffer + c.reason);
    EXPECT_EQ(library_.ConvertImage(OutputBinary, nullptr), 0);
    EXPECT_EQ(library_.ZadSplashLastError(), Buffer + c.reason);
  }
  // A file as the output again.
  const std::string output = File("out.bin");
  library_.ZadSplashOutput(output.c_str());
  EXPECT_EQ(library_.ConvertImage(OutputBinary, nullptr), 1) << library_.ZadSplashLastError();
  EXPECT_TRUE(zadtest::FileExists(output));
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xA5; }));
}

TEST_F(HostMemory, TheTypeByContentIsTheStatedTypesDecoder) {
  const std::vector<Image> images = EveryType();
  for (const Image& image : images) {
    SCOPED_TRACE(image.name);
    for (int kind : {OutputBinary, OutputSource}) {
      const Road stated = FromFile(image.bytes, image.type, kind);
      ASSERT_TRUE(stated.converted) << stated.reason;
      for (const Road& automatic : {FromFile(image.bytes, ImageAuto, kind), FromMemory(image.bytes, ImageAuto, kind)}) {
        EXPECT_TRUE(automatic.converted) << automatic.reason;
        EXPECT_EQ(automatic.width, stated.width);
        EXPECT_TRUE(automatic.pixels == stated.pixels);
        EXPECT_TRUE(automatic.output == stated.output);
      }
    }
  }
  // Content of no type the library reads, by content: the size query and the conversion
  // say so.
  for (const Bytes& content : {Bytes{}, Bytes{'h', 'e', 'l', 'l', 'o'}, Bytes(64, 0)}) {
    SCOPED_TRACE(content.size());
    const Road file = FromFile(content, ImageAuto, OutputBinary);
    EXPECT_FALSE(file.sized);
    EXPECT_EQ(file.sizeReason, File("image") + ": the content is not a BMP, JPEG, PNG, GIF or WebP image");
    EXPECT_EQ(file.reason, file.sizeReason);
    ExpectSameRoads(file, FromMemory(content, ImageAuto, OutputBinary));
  }
}

// Every image stated as every other type: the decoder of that type refuses it, and the
// reason names what the content is instead of the decoder's words.
TEST_F(HostMemory, AStatedTypeTheContentContradictsIsNamed) {
  const char* const titles[] = {"BMP", "JPEG", "PNG", "GIF", "WebP"};
  for (const Image& image : EveryType()) {
    for (int stated : {ImageBmp, ImageJpeg, ImagePng, ImageGif, ImageWebp}) {
      if (stated == image.type) continue;
      SCOPED_TRACE(image.name + " stated as " + titles[stated]);
      const Road memory = FromMemory(image.bytes, stated, OutputBinary);
      const std::string reason = std::string(InMemory) + ": the content is a " + titles[image.type] + " image, not " +
                                 titles[stated];
      EXPECT_FALSE(memory.sized);
      EXPECT_EQ(memory.sizeReason, reason);
      EXPECT_FALSE(memory.converted);
      EXPECT_EQ(memory.reason, reason);
      EXPECT_TRUE(std::all_of(memory.pixels.begin(), memory.pixels.end(), [](int p) { return p == Untouched; }));
      ExpectSameRoads(FromFile(image.bytes, stated, OutputBinary), memory);
    }
  }
  // A damaged image whose first bytes still show its stated type keeps its decoder's
  // words.
  Bytes png = RgbaPng(4, 4, false);
  png[0] = 0;
  const Road damaged = FromMemory(png, ImagePng, OutputBinary);
  EXPECT_EQ(damaged.reason, std::string(InMemory) + ": damaged: not a PNG signature");
}

TEST_F(HostMemory, TheNamePrefixIsCheckedAndKept) {
  const Bytes bmp = Bmp(3, 2);
  library_.ZadSplashInputMemory(bmp.data(), bmp.size(), ImageBmp);
  const std::string output = File("out.c");
  const auto declares = [&](const std::string& prefix) {
    std::remove(output.c_str());
    library_.ZadSplashOutput(output.c_str());
    EXPECT_EQ(library_.ConvertImage(OutputSource, nullptr), 1) << library_.ZadSplashLastError();
    const std::string text = zadtest::ReadText(output);
    return text.find("ZadBitmap " + prefix + "_Bitmap=") != std::string::npos &&
           text.find(" " + prefix + "_BitmapData[") != std::string::npos;
  };
  const std::string longest(ZADSPLASH_MAX_SYMBOL_PREFIX, 'p');
  const std::string rule = " (letters, digits and '_', not starting with a digit, 1 to 52 characters)";
  EXPECT_TRUE(declares("CustomSplash"));
  const struct {
    const char* prefix;
    std::string reason;  // empty: taken
  } cases[] = {
      {"boot_screen2", ""},
      {"_x", ""},
      {longest.c_str(), ""},
      {"", "an empty name prefix is no C identifier" + rule},
      {"2nd", "the name prefix \"2nd\" is no C identifier" + rule},
      {"boot-screen", "the name prefix \"boot-screen\" is no C identifier" + rule},
      {"boot screen", "the name prefix \"boot screen\" is no C identifier" + rule},
      {"p53_____________________________________________________",
       "the name prefix is 56 characters long; C source names take prefixes of up to 52"},
  };
  std::string kept = "CustomSplash";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(library_.ZadSplashSymbolName(c.prefix), c.reason.empty() ? 1 : 0);
    EXPECT_EQ(library_.ZadSplashLastError(), c.reason);
    if (c.reason.empty()) kept = c.prefix;
    EXPECT_TRUE(declares(kept)) << "a refused prefix leaves the one before";
  }
  EXPECT_EQ(library_.ZadSplashSymbolName(nullptr), 1);
  EXPECT_TRUE(declares("CustomSplash"));
}

// The figures of the last record are the ones its files show.
TEST_F(HostMemory, TheLastRecordIsWhatWasWritten) {
  ZadSplashRecordInfo info;
  std::memset(&info, 0x5A, sizeof info);
  const ZadSplashRecordInfo untouched = info;
  EXPECT_EQ(library_.ZadSplashLastRecord(nullptr), 0);
  for (const Image& image : EveryType()) {
    SCOPED_TRACE(image.name);
    const Bytes record = FromFile(image.bytes, image.type, OutputBinary).output;
    ASSERT_GT(record.size(), 10u);
    for (int kind : {OutputSource, OutputBinary, OutputHex}) {
      SCOPED_TRACE(kind);
      const Road road = FromMemory(image.bytes, ImageAuto, kind);
      ASSERT_TRUE(road.converted) << road.reason;
      ASSERT_EQ(library_.ZadSplashLastRecord(&info), 1);
      EXPECT_EQ(info.outputKind, kind);
      EXPECT_EQ(info.flags, record[0]);
      EXPECT_EQ(info.bitsPerPixel, record[1]);
      EXPECT_EQ(info.width, record[2] + 256u * record[3]);
      EXPECT_EQ(info.height, record[4] + 256u * record[5]);
      EXPECT_EQ(info.width, static_cast<unsigned>(road.width));
      EXPECT_EQ(info.recordBytes, record.size());
      EXPECT_EQ(info.encodedBytes, record.size() - 10);
      if (kind == OutputHex) {
        // One record a line; the data records' addresses from the load address up.
        const std::string hex(road.output.begin(), road.output.end());
        EXPECT_EQ(info.hexRecords, static_cast<unsigned long>(std::count(hex.begin(), hex.end(), ':')));
        const size_t dataRecords = (record.size() + 15) / 16;
        EXPECT_EQ(info.hexFirstAddress, 0x40010000ul);
        EXPECT_EQ(info.hexLastAddress, 0x40010000ul + 16 * dataRecords - 1);
      } else {
        EXPECT_EQ(info.hexRecords, 0ul);
        EXPECT_EQ(info.hexFirstAddress, 0ul);
        EXPECT_EQ(info.hexLastAddress, 0ul);
      }
    }
  }
  // A failed conversion leaves no record to read, nor does it touch the host's.
  library_.ZadSplashInputMemory("nothing", 7, ImageAuto);
  EXPECT_EQ(library_.ConvertImage(OutputBinary, nullptr), 0);
  info = untouched;
  EXPECT_EQ(library_.ZadSplashLastRecord(&info), 0);
  EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0);
}

// Threads that keep their own calls together (as the header asks of a thread with its
// own input and output) each get their whole result, their own reason and their own last
// record, while the library's second thread works in memory too.
TEST_F(HostMemory, ThreadsEachKeepTheirOwnRecordAndReason) {
  const std::vector<Image> images = EveryType();
  std::vector<Bytes> solos;
  for (const Image& image : images) solos.push_back(FromFile(image.bytes, image.type, OutputHex).output);
  std::mutex hostLock;
  constexpr int Threads = 4;
  constexpr int Calls = 6;
  std::vector<int> mismatches(Threads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      for (int call = 0; call < Calls; ++call) {
        const size_t which = static_cast<size_t>(t + call) % images.size();
        const bool fails = call % 3 == 2;  // every third call is a type the content contradicts
        Bytes buffer(solos[which].size());
        size_t written = 0;
        bool converted = false;
        {
          const std::lock_guard<std::mutex> lock(hostLock);
          const Image& image = images[which];
          library_.ZadSplashInputMemory(image.bytes.data(), image.bytes.size(),
                                        fails ? (image.type == ImageBmp ? ImagePng : ImageBmp) : ImageAuto);
          library_.ZadSplashOutputMemory(buffer.data(), buffer.size(), &written);
          converted = library_.ConvertImage(OutputHex, nullptr) != 0;
        }
        // Read after the host's lock is given up, while other threads convert.
        ZadSplashRecordInfo info;
        const bool recorded = library_.ZadSplashLastRecord(&info) != 0;
        const std::string reason = library_.ZadSplashLastError();
        bool right = converted != fails && recorded == converted;
        if (converted) right = right && buffer == solos[which] && written == buffer.size() && info.outputKind == OutputHex;
        if (!converted) right = right && reason.find(": the content is a ") != std::string::npos;
        if (converted) right = right && reason.empty();
        if (!right) ++mismatches[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < Threads; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
  library_.ZadSplashOutput(nullptr);  // the threads' buffers are gone
}

}  // namespace
