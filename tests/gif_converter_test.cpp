/*
 * Decodes small GIF files built in memory and checks which index, or transparency, each screen
 * pixel ends up with, and which reason is given when a file is refused. The builders Screen and
 * Placed describe an image, the writer encodes it, and some tests then damage the bytes. Decode
 * sends them through a scratch file to the fixture's converter, and Shown and Palette read the
 * result back from that converter. The cases of a test share one converter, so frames are released
 * after each case before the next file is decoded.
 */
#include "decoders/gif_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gif_writer.h"
#include "support/temp_dir.h"

namespace {

using namespace zad;
using zadtest::GifImage;
using Bytes = std::vector<uint8_t>;

// Shown pixels: an index, or Clear where the screen is transparent.
constexpr int Clear = -1;

// Four colours of three bytes each, so indices 0 to 3 are valid and the codes start from two bits.
// No entry is black, which keeps these colours apart from entries filled with zeros.
const Bytes Global4 = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
const Bytes Local2 = {200, 0, 0, 0, 200, 0};

// The image moved to (left, top) and given a new size and indices.
GifImage Placed(GifImage image, uint16_t left, uint16_t top, uint16_t width, uint16_t height, Bytes indices) {
  // The image is taken by value: the caller's copy keeps its place and size, and the screen size
  // and colour tables pass through unchanged.
  image.left = left;
  image.top = top;
  image.width = width;
  image.height = height;
  image.indices = std::move(indices);
  return image;
}

// A screen with the global table Global4, filled by its image.
GifImage Screen(uint16_t width, uint16_t height, Bytes indices) {
  // The indices run row by row and number width * height. Callers that give an empty list replace
  // it through Placed before encoding.
  GifImage image;
  image.screenWidth = width;
  image.screenHeight = height;
  image.globalTable = Global4;
  return Placed(image, 0, 0, width, height, std::move(indices));
}

class GifConverterTest : public testing::Test {
 protected:
  bool Decode(const Bytes& gif) {
    const std::string path = dir_.File("image.gif");
    zadtest::WriteFileBytes(path, gif);
    ImageFile file;
    if (!file.Open(path.c_str(), ModeRead | ModeBinary)) {
      // A file that cannot be opened is recorded as a failure of its own. Returning false alone
      // would look like the refusal that some tests expect.
      ADD_FAILURE() << "cannot open " << path;
      return false;
    }
    return converter_.ReadImage(file, static_cast<int32_t>(file.GetLength()));
  }

  // What the frame shows at each pixel, row by row: its index, or Clear where the
  // converter's transparency (index key or alpha) makes it transparent.
  std::vector<int> Shown() const {
    // Without a frame the result is empty, so a comparison with expected pixels fails instead of
    // reading through a null pointer.
    std::vector<int> shown;
    const BitmapFrame* frame = converter_.GetFrame(0);
    if (frame == nullptr) return shown;
    const bool indexKey = (converter_.Mode() & IndexKey) != 0;
    for (uint32_t y = 0; y < frame->height; ++y) {
      // Rows are found by the converter's own row size, which may differ from the frame's width.
      const uint8_t* row = frame->data.get() + static_cast<size_t>(y) * converter_.SourceRowBytes();
      for (uint32_t x = 0; x < frame->width; ++x) {
        // The low byte is the index and the top byte the alpha. With source alpha on, 0xFF000003
        // shows index 3 and 0x00000003 is Clear.
        const uint32_t raw = converter_.ReadRaw(row, x);
        const int index = static_cast<int>(raw & 0xFF);
        // An index key is held in the red part of the transparent colour, so that part is compared
        // with the index.
        const bool transparent = (indexKey && index == converter_.TransparentKey().red) ||
                                 (converter_.SourceAlpha() && (raw >> 24) < 128);
        shown.push_back(transparent ? Clear : index);
      }
    }
    return shown;
  }

  // Three bytes per entry, starting at index 0; a test may ask for entries beyond the file's own
  // table.
  Bytes Palette(int entries) const {
    return Bytes(converter_.SourcePalette(), converter_.SourcePalette() + 3 * entries);
  }

  GifConverter converter_{0};
  zadtest::TempDir dir_;
};

TEST_F(GifConverterTest, PlacesTheFirstImageOnTheScreenWithItsColoursAndTransparency) {
  GifImage local = Screen(2, 1, {0, 1});
  // The local table has two entries. The third entry of the expected palette is black and not
  // Global4's 70, 80, 90, so the global table must not show through.
  local.localTable = Local2;
  GifImage keyed = Screen(3, 1, {2, 0, 2});
  keyed.transparentIndex = 2;
  // A GIF stores ten interlaced rows in the order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. With a single
  // column, a row put in the wrong place changes the expected list.
  GifImage interlaced = Screen(1, 10, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1});
  interlaced.interlaced = true;
  GifImage old = Screen(2, 1, {3, 1});
  old.gif89 = false;
  GifImage beyondTable = Screen(3, 1, {0, 3, 1});
  beyondTable.globalTable = {255, 255, 255, 1, 2, 3};  // two entries, codes of two bits
  // The 2 x 1 image at (1, 1) covers positions 5 and 6 of the 4 x 3 screen. Index 3 is
  // transparent, so only position 5 shows anything.
  GifImage smallerKeyed = Placed(Screen(4, 3, {}), 1, 1, 2, 1, {1, 3});
  smallerKeyed.transparentIndex = 3;
  GifImage untabled = Screen(2, 1, {1, 2});
  // The image starts at column 3 of a screen two columns wide, so nothing of it is visible, and
  // the index key must not change that.
  GifImage besideKeyed = Placed(Screen(2, 2, {}), 3, 0, 1, 2, {1, 2});
  besideKeyed.transparentIndex = 1;
  // In the case partly outside, a 3 x 3 image at (2, 1) meets a 3 x 3 screen only in its first
  // column and first two rows: index 1 lands at position 5 and index 2 at position 8.
  const struct {
    const char* what;
    Bytes gif;
    std::vector<int> shown;
    Bytes palette;  // the first entries of the source palette
  } cases[] = {
      {"global table", zadtest::EncodeGif(Screen(3, 2, {0, 1, 2, 3, 2, 1})), {0, 1, 2, 3, 2, 1}, Global4},
      {"local table over the global one", zadtest::EncodeGif(local), {0, 1}, Bytes{200, 0, 0, 0, 200, 0, 0, 0, 0}},
      {"transparent index", zadtest::EncodeGif(keyed), {Clear, 0, Clear}, Global4},
      {"interlaced rows in their places", zadtest::EncodeGif(interlaced), {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}, Global4},
      {"GIF87a", zadtest::EncodeGif(old), {3, 1}, Global4},
      {"indices beyond the table are black", zadtest::EncodeGif(beyondTable), {0, 3, 1},
       Bytes{255, 255, 255, 1, 2, 3, 0, 0, 0, 0, 0, 0}},
      {"no colour table at all: every index black", zadtest::DropColourTables(untabled, zadtest::EncodeGif(untabled)),
       {1, 2}, Bytes(12, 0)},
      {"an image smaller than the screen", zadtest::EncodeGif(Placed(Screen(4, 3, {}), 1, 1, 2, 1, {1, 3})),
       {Clear, Clear, Clear, Clear, Clear, 1, 3, Clear, Clear, Clear, Clear, Clear}, Global4},
      {"a smaller image with a transparent index", zadtest::EncodeGif(smallerKeyed),
       {Clear, Clear, Clear, Clear, Clear, 1, Clear, Clear, Clear, Clear, Clear, Clear}, Global4},
      {"an image partly outside the screen",
       zadtest::EncodeGif(Placed(Screen(3, 3, {}), 2, 1, 3, 3, {1, 2, 3, 2, 3, 1, 3, 1, 2})),
       {Clear, Clear, Clear, Clear, Clear, 1, Clear, Clear, 2}, Global4},
      {"an image wholly outside the screen", zadtest::EncodeGif(Placed(Screen(2, 2, {}), 2, 0, 1, 2, {1, 2})),
       {Clear, Clear, Clear, Clear}, Global4},
      {"an image beside the screen, with a transparent index", zadtest::EncodeGif(besideKeyed),
       {Clear, Clear, Clear, Clear}, Global4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Decode(c.gif)) << converter_.LastRefusal().found;
    EXPECT_EQ(Shown(), c.shown);
    // The case's own list sets how many entries are compared, for instance three for the local
    // table and four for Global4.
    EXPECT_EQ(Palette(static_cast<int>(c.palette.size() / 3)), c.palette);
    // A successful read has to leave no reason behind, even though the converter is used for one
    // file after another.
    EXPECT_EQ(converter_.LastRefusal().found, "");
    converter_.ReleaseFrames();
  }
}

TEST_F(GifConverterTest, DataThatStopsEarlyLeavesTheRestOfTheImageAtIndexZero) {
  // Two-bit codes are three bits wide: clear 4, end 5, first free code 6.
  const GifImage image = Screen(3, 2, {1, 1, 1, 1, 1, 1});
  const Bytes gif = zadtest::EncodeGif(image);
  // In the second case two pixels are written, then the clear code empties the string table. Code
  // 6 stands for nothing at that point, so decoding ends there and the other four pixels keep
  // index 0.
  const struct {
    const char* what;
    std::vector<uint16_t> codes;
    std::vector<int> shown;
  } cases[] = {
      {"the end code before the last pixel", {4, 1, 5}, {1, 0, 0, 0, 0, 0}},
      {"a code without a string after a clear", {4, 1, 1, 4, 6}, {1, 1, 0, 0, 0, 0}},
      {"no codes at all", {}, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The 2 is the code size of the four-entry table. Data that stops early still counts as an
    // image, so the read is expected to succeed.
    ASSERT_TRUE(Decode(zadtest::WithImageCodes(image, gif, 2, c.codes))) << converter_.LastRefusal().found;
    EXPECT_EQ(Shown(), c.shown);
    converter_.ReleaseFrames();
  }
}

TEST_F(GifConverterTest, AFileCutInsideTheImageKeepsWhatWasDecoded) {
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "sequential");
    // giflib reads the data a sub-block (up to 255 bytes) at a time and loses one that
    // is cut: the image is large enough for several.
    Bytes indices(120 * 80);
    // A fixed seed gives the same 9600 indices in each run. The unsigned arithmetic wraps by
    // definition, and varied values keep the data from compressing into a few bytes.
    uint32_t seed = 12345;
    for (uint8_t& index : indices) {
      seed = seed * 1103515245u + 12345u;
      index = static_cast<uint8_t>(1 + (seed >> 16) % 3);  // never 0
    }
    GifImage image = Screen(120, 80, indices);
    image.interlaced = interlaced;
    const Bytes whole = zadtest::EncodeGif(image);
    const size_t data = zadtest::GifImageDataOffset(image);
    // Keeps all that comes before the image data and half of the rest: with data at offset 40 and
    // 2040 bytes in all, the first 1040 remain.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(data + (whole.size() - data) / 2));
    ASSERT_TRUE(Decode(cut)) << converter_.LastRefusal().found;
    const std::vector<int> shown = Shown();
    // The sizes have to agree before the loop below indexes both lists.
    ASSERT_EQ(shown.size(), indices.size());
    // Every pixel is either the image's own or index 0; some of each.
    size_t decoded = 0, zero = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      // The image holds no index 0, so a pixel counts either as decoded or as zero and not as
      // both.
      if (shown[i] == indices[i]) ++decoded;
      if (shown[i] == 0) ++zero;
      EXPECT_TRUE(shown[i] == indices[i] || shown[i] == 0) << "pixel " << i;
    }
    EXPECT_GT(decoded, 0u);
    EXPECT_GT(zero, 0u);
    // Interlaced rows arrive out of order, so untouched rows lie between decoded ones and this
    // check does not apply to them.
    if (!interlaced) {
      // Rows are decoded from the top: the image's pixels come first, then zeros.
      size_t first = 0;
      while (first < shown.size() && shown[first] != 0) ++first;
      for (size_t i = first; i < shown.size(); ++i) EXPECT_EQ(shown[i], 0) << "pixel " << i;
    }
    converter_.ReleaseFrames();
  }
}

TEST_F(GifConverterTest, RefusesFilesWithoutAnImageToConvertAndSaysWhy) {
  GifImage noImage = Screen(2, 2, {});
  noImage.hasImage = false;
  const Bytes good = zadtest::EncodeGif(Screen(2, 1, {1, 2}));
  Bytes otherVersion = good;
  // Byte 4 is the digit after the 8 in the signature, which now reads GIF88a.
  otherVersion[4] = '8';
  Bytes emptyScreen = good;
  // Bytes 6 and 7 are the screen width, low byte first; the height stays as it was.
  emptyScreen[6] = emptyScreen[7] = 0;
  Bytes unknownBlock = good;
  // The signature and screen descriptor take 13 bytes and the table 12, so byte 25 introduces the
  // first block. 0x55 is neither an extension, an image nor the trailer.
  unknownBlock[13 + Global4.size()] = 0x55;
  GifImage hugeImage = Screen(1, 1, {0});
  const Bytes hugeImageGif = [&] {
    Bytes gif = zadtest::EncodeGif(hugeImage);
    // With no local table, the 10-byte image descriptor ends where the image data offset points.
    // Its bytes 5 and 6 hold the width and 7 and 8 the height, so both become 65535.
    const size_t descriptor = zadtest::GifImageDataOffset(hugeImage) - 10;
    for (size_t at : {descriptor + 5, descriptor + 6, descriptor + 7, descriptor + 8}) gif[at] = 0xFF;
    return gif;
  }();
  // The texts are compared in full, so a change of wording in the converter has to be made here
  // too. Cutting after 13 + 12 bytes keeps the whole colour table and loses the image; 9 and 4
  // bytes end inside the screen descriptor and the signature.
  const struct {
    const char* what;
    Bytes gif;
    const char* reason;
  } cases[] = {
      {"no image", zadtest::EncodeGif(noImage), "damaged: the file holds no image"},
      {"cut before the image", Bytes(good.begin(), good.begin() + 13 + 12), "truncated: the file ends before its first image"},
      {"cut inside the screen descriptor", Bytes(good.begin(), good.begin() + 9), "truncated: the file ends inside its header"},
      {"cut inside the signature", Bytes(good.begin(), good.begin() + 4), "truncated: the file ends inside its header"},
      {"another version", otherVersion, "unsupported variant: neither GIF87a nor GIF89a"},
      {"a screen without pixels", emptyScreen, "damaged: the logical screen has no pixels"},
      {"a block of unknown kind", unknownBlock, "damaged: a block of unknown kind before the first image"},
      // The image's own size, beyond the screen's (a screen beyond the bound:
      // tests/decoder_protocol_test.cpp).
      {"an image beyond 2^28 pixels", hugeImageGif,
       "unsupported: 65535 x 65535 pixels; a splash bitmap has at most 2^28 pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Decode(c.gif));
    EXPECT_EQ(converter_.LastRefusal().found, c.reason);
    // A refused file must leave no frame behind, not even one that was begun.
    EXPECT_EQ(converter_.FrameCount(), 0u);
    converter_.ReleaseFrames();
  }
}

TEST_F(GifConverterTest, InformationReadReportsTheScreen) {
  // A width of 300 needs both bytes of its field, so a reader that took just the low byte would
  // report 44.
  GifImage old = Screen(300, 2, Bytes(600, 1));
  old.gif89 = false;
  // Its colour tables are dropped below, and the expected 8 bits then come from the screen
  // descriptor's colour resolution.
  GifImage untabled = Screen(5, 7, Bytes(35, 1));
  const struct {
    const char* what;
    Bytes gif;
    bool found;
    ImageInfo info;
  } cases[] = {
      {"global table of two bits", zadtest::EncodeGif(old), true, {300, 2, 2}},
      {"no global table: the colour resolution", zadtest::DropColourTables(untabled, zadtest::EncodeGif(untabled)),
       true, {5, 7, 8}},
      {"not a GIF", Bytes{'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0, 0, 0, 0}, false, {}},
      {"cut", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.File("info.gif");
    zadtest::WriteFileBytes(path, c.gif);
    ImageFile file;
    ASSERT_TRUE(file.Open(path.c_str(), ModeRead | ModeBinary));
    // The fields are compared only where information is expected, so a failed read is free to
    // leave anything in them.
    ImageInfo info;
    EXPECT_EQ(converter_.ReadInfo(file, &info), c.found);
    if (c.found) {
      EXPECT_EQ(info.width, c.info.width);
      EXPECT_EQ(info.height, c.info.height);
      EXPECT_EQ(info.bitsPerPixel, c.info.bitsPerPixel);
    }
    // After success and failure alike, the next byte read must be the first of the file, so a
    // caller can go on to another read without seeking.
    uint8_t first = 0;
    EXPECT_EQ(file.Read(&first, 1), 1u);  // back at the start
    EXPECT_EQ(first, 'G');
  }
}

}  // namespace
