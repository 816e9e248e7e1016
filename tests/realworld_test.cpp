// Files written by common image tools (tests/data/realworld, see its README), converted
// through the shared library as a host converts them. Beside each image lies the bitmap
// that an independent model of the conversion predicts: IMAGE.idx holds the flags byte,
// the width and height (16-bit little-endian) and then one palette index per pixel, rows
// from the top; IMAGE.refused marks an image that must give no bitmap.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/host_conversion.h"
#include "zadsplash.h"

namespace {

// One row of the table below and the parameter of one RealWorld test. The name selects the image,
// the files beside it and, through its extension, the type passed to the conversion; the variant
// appears in failure messages.
struct RealWorldFile {
  const char* name;
  const char* variant;  // what the file shows
};

// A new row needs its image in the data folder, with either an .idx or a .refused file beside it.
// Its name must stay unique after CaseName has replaced the punctuation.
const RealWorldFile Files[] = {
    {"bmp_im_v3_24.bmp", "40-byte header, 24 bits, 17 wide (padded rows)"},
    {"bmp_im_v5_24.bmp", "124-byte header, 24 bits, masks present but unused"},
    {"bmp_gm_v4_32alpha.bmp", "108-byte header, 32 bits with bit fields, alpha dropped"},
    {"bmp_pil_32.bmp", "40-byte header, 32 bits, compression 0"},
    {"bmp_im_v5_565.bmp", "124-byte header, 16 bits 5-6-5 bit fields"},
    {"bmp_im_v5_555.bmp", "124-byte header, 16 bits 5-5-5 bit fields"},
    {"bmp_im_v3_16.bmp", "40-byte header, 16 bits, bit fields without a mask block"},
    {"bmp_hand_555.bmp", "16 bits 5-5-5, compression 0"},
    {"bmp_im_os2_8.bmp", "12-byte header, 8 bits, three-byte table entries"},
    {"bmp_pbm_os2_4.bmp", "12-byte header, 4 bits"},
    {"bmp_im_v3_1.bmp", "40-byte header, 1 bit, 64 wide"},
    {"bmp_hand_short_table_8.bmp", "biClrUsed 12, indices beyond the table read as black"},
    {"bmp_hand_topdown_24.bmp", "negative height: rows stored top first"},
    {"bmp_hand_2bit.bmp", "2 bits per pixel"},
    {"bmp_im_v5_icc.bmp", "124-byte header with an embedded profile after the rows"},
    {"bmp_im_v5_8rle.bmp", "124-byte header, RLE8 rows with absolute runs"},
    {"bmp_im_v3_4rle.bmp", "40-byte header, RLE8 rows of a 12-colour image"},
    {"bmp_im_v5_4444.bmp", "124-byte header, 16 bits under 4-4-4-4 masks, alpha dropped"},
    {"bmp_im_v5_1555.bmp", "124-byte header, 16 bits under 1-5-5-5 masks, alpha bit dropped"},
    {"bmp_gm_grey.bmp", "40-byte header, RLE8 rows of a grey image"},
    {"bmp_pbm_os2_1.bmp", "12-byte header, 1 bit, 64 wide"},
    {"bmp_ff_565.bmp", "40-byte header followed by a 5-6-5 mask block"},
    {"bmp_ff_444.bmp", "40-byte header followed by 4-4-4 masks"},
    {"png_im_grey1.png", "grey, 1 bit"},
    {"png_im_grey2.png", "grey, 2 bits"},
    {"png_im_grey16.png", "grey, 16 bits: high bytes"},
    {"png_im_greyalpha16.png", "grey and alpha, 16 bits"},
    {"png_pnm_rgba16.png", "RGBA, 16 bits with distinct low bytes"},
    {"png_pil_p_trns.png", "palette with one fully transparent entry"},
    {"png_pil_p_bits4.png", "palette, 4 bits"},
    {"png_im_pal8_alphas.png", "palette whose tRNS holds graded alphas"},
    {"png_im_icon_alphas.png", "palette with two fully transparent entries and partial alphas"},
    {"png_opt_icon.png", "the same picture as an optimiser stores it"},
    {"png_im_icon_rgba.png", "the same picture as RGBA"},
    {"png_pnm_rgb_key.png", "RGB with a tRNS colour key"},
    {"png_pnm_grey_key.png", "grey with a tRNS key"},
    {"png_pnm_rgb16_key.png", "RGB 16 bits with a tRNS key, compared on high bytes"},
    {"png_im_interlaced_rgba16.png", "Adam7 interlaced RGBA, 16 bits"},
    {"png_crush_idats.png", "image data spread over 24 IDAT chunks"},
    {"png_hand_empty_idat.png", "an empty IDAT chunk between two others"},
    {"png_hand_short_plte.png", "indices beyond the PLTE entries read as black"},
    {"png_pil_apng.png", "animated PNG: the default image"},
    {"png_im_iccp.png", "iCCP, cHRM and text chunks"},
    {"png_pnm_grey_sbit.png", "grey, 4 bits, with an sBIT chunk"},
    {"png_im_interlaced_la.png", "Adam7 interlaced grey and alpha, 8 bits"},
    {"png_opt_rgba_reduce.png", "Adam7 interlaced palette with tRNS, as an optimiser reduces RGBA"},
    {"png_gm_rgba.png", "RGBA, 8 bits, with a bKGD chunk"},
    {"png_ff_ya16.png", "grey and alpha, 16 bits, from another encoder"},
    {"png_pq_4.png", "a quantiser's 4-entry palette with graded tRNS alphas"},
    {"jpg_cjpeg_420_17x13.jpg", "baseline 4:2:0, odd size"},
    {"jpg_cjpeg_422.jpg", "4:2:2"},
    {"jpg_cjpeg_411.jpg", "4:1:1"},
    {"jpg_cjpeg_440.jpg", "4:4:0"},
    {"jpg_cjpeg_progressive.jpg", "progressive"},
    {"jpg_cjpeg_arith_prog.jpg", "arithmetic-coded progressive"},
    {"jpg_cjpeg_restart_blocks.jpg", "restart interval of 3 blocks"},
    {"jpg_cjpeg_grey.jpg", "greyscale"},
    {"jpg_cjpeg_rgb.jpg", "RGB components, no colour transform"},
    {"jpg_cjpeg_multiscan.jpg", "sequential with one scan per component"},
    {"jpg_cjpeg_9x1.jpg", "one row, 2x2 luma sampling"},
    {"jpg_cjpeg_311.jpg", "3x1 luma sampling (not a power of two)"},
    {"jpg_cjpeg_mixed.jpg", "each component its own sampling: 2x2, 1x2, 2x1"},
    {"jpg_cjpeg_restart_prog.jpg", "progressive with a restart interval of one block"},
    {"jpg_cjpeg_1x1.jpg", "one pixel"},
    {"jpg_jpegtran_rot90.jpg", "rotated losslessly: 13 x 17 with partial edge blocks"},
    {"jpg_ff_444.jpg", "4:4:4 stored with every component sampled 1x2"},
    {"jpg_ff_422.jpg", "4:2:2 stored as luma 2x2 and chroma 1x2"},
    {"jpg_im_422_icc.jpg", "ICC profile in APP2"},
    {"jpg_pil_444_exif.jpg", "4:4:4 with an EXIF segment"},
    {"jpg_hand_trailing.jpg", "bytes after the end-of-image marker"},
    {"jpg_im_cmyk.jpg", "four components (YCCK): refused"},
    {"jpg_gm_cmyk.jpg", "four components (Adobe CMYK, no transform): refused"},
    {"jpg_ff_lossless.jpg", "lossless (SOF3): refused"},
    {"gif_im_alpha.gif", "an alpha ramp as a transparent index"},
    {"gif_im_page.gif", "a 17 x 13 image at (9, 4) on a 30 x 20 screen, cut at its right edge"},
    {"gif_im_interlaced.gif", "interlaced rows"},
    {"gif_pil_transparent.gif", "a graphic control extension's transparent index"},
    {"gif_pil_twelve.gif", "12 colours in a 256-entry table"},
    {"gif_pil_interlaced.gif", "interlaced, 64 colours"},
    {"gif_im_gif87.gif", "GIF87a, 16-entry table"},
    {"gif_im_anim_page.gif", "animation whose first frame is smaller than the screen"},
    {"gif_sicle_o3.gif", "optimised animation: later frames cut and transparent, the first whole"},
    {"gif_pbm_interlace_key.gif", "interlaced with a transparent index, from netpbm"},
    {"gif_pil_local.gif", "a local table that differs from the global one, interlaced, transparent index"},
    {"gif_hand_clipped.gif", "an image that reaches past the screen's right and bottom edges"},
    {"gif_ff_anim_local.gif", "animation whose first frame has a local table and a transparent index"},
    {"webp_cwebp_lossy.webp", "lossy, a simple file (one VP8 chunk)"},
    {"webp_cwebp_large.webp", "lossy 160 x 120, decoded over several pieces of the file"},
    {"webp_cwebp_alpha.webp", "lossy with an ALPH chunk of compressed alpha, an alpha ramp across 127/128"},
    {"webp_cwebp_alpha_raw.webp", "lossy with an uncompressed ALPH chunk"},
    {"webp_cwebp_lossless.webp", "lossless, a simple file (one VP8L chunk)"},
    {"webp_cwebp_lossless_large.webp", "lossless 160 x 120, decoded over several pieces of the file"},
    {"webp_cwebp_lossless_exact.webp", "lossless with alpha, colours kept under alpha 0"},
    {"webp_cwebp_icc.webp", "VP8X with an ICCP chunk before the image"},
    {"webp_im_lossless_alpha.webp", "lossless with alpha, from another encoder"},
    {"webp_im_anim.webp", "animation whose first frame the writer flattened onto the whole canvas; bytes after the RIFF chunk"},
    {"webp_vips_lossy.webp", "lossy with an EXIF chunk after the image"},
    {"webp_ff_alpha.webp", "lossy with alpha, from ffmpeg's encoder"},
    {"webp_ff_anim.webp", "animation of two lossy frames: the first"},
    {"webp_pil_lossless_alpha.webp", "lossless with alpha, exact"},
    {"webp_pil_anim.webp", "animation of lossless frames: the first, opaque, covering the canvas"},
    {"webp_img2webp_mixed.webp", "animation of a lossy frame, then a lossless one with alpha"},
    {"webp_gif2webp_page.webp", "animation whose first frame, lossless with alpha, is smaller than the canvas"},
    {"webp_gif2webp_page_lossy.webp", "the same, lossy with an ALPH chunk"},
    {"webp_mux_offset.webp", "animation whose first frame, opaque, lies at (10, 8) on a larger canvas"},
    {"webp_mux_exif_xmp.webp", "lossy with alpha, XMP and EXIF chunks"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RealWorldFile. Without it a failing parameter would be printed as the raw bytes of two pointers.
void PrintTo(const RealWorldFile& file, std::ostream* out) { *out << file.name; }

// The content of an .idx file. The pixels are widened to int so that they compare directly with
// what Pixels() and DecodeRuns return.
struct Expected {
  uint8_t flags = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<int> pixels;
};

// Returns false for a missing file, for one shorter than the 5 header bytes, and for one whose
// pixel count differs from width x height in either direction. A 17 x 13 picture needs 221 pixels,
// so its file must have exactly 226 bytes. After a failure the fields may be partly filled and
// must not be used.
bool ReadExpected(const std::string& path, Expected& expected) {
  if (!zadtest::FileExists(path)) return false;
  const std::vector<uint8_t> bytes = zadtest::ReadFileBytes(path);
  if (bytes.size() < 5) return false;
  expected.flags = bytes[0];
  // Low byte first: the bytes 0x2C 0x01 give 0x2C + 0x100 = 300. The operands are promoted to int
  // before the shift, so the high byte is not lost.
  expected.width = static_cast<uint16_t>(bytes[1] | bytes[2] << 8);
  expected.height = static_cast<uint16_t>(bytes[3] | bytes[4] << 8);
  expected.pixels.assign(bytes.begin() + 5, bytes.end());
  // The width is widened to size_t before multiplying; as int, 65535 x 65535 would overflow.
  return expected.pixels.size() == size_t{expected.width} * expected.height;
}

// The comparison is case-sensitive, and whatever is not one of the four extensions counts as JPEG,
// so a misspelt extension in the table is converted under the wrong type instead of being reported
// here.
int TypeOf(const std::string& name) {
  // For a name without a dot, rfind gives npos and adding 1 wraps to 0, so the whole name is taken
  // as the extension.
  const std::string extension = name.substr(name.rfind('.') + 1);
  if (extension == "bmp") return ImageBmp;
  if (extension == "png") return ImagePng;
  if (extension == "gif") return ImageGif;
  if (extension == "webp") return ImageWebp;
  return ImageJpeg;
}

// HostConversion is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in testing::Test a second time.
class RealWorld : public zadtest::HostConversion, public ::testing::WithParamInterface<RealWorldFile> {};

// Runs one file through the conversion and checks the result twice: the indices handed to the
// host, and those decoded from the record written to the output file. Both must equal the model's
// pixels.
TEST_P(RealWorld, ConvertsAsTheModelPredicts) {
  const RealWorldFile& file = GetParam();
  SCOPED_TRACE(file.variant);
  const std::string image = std::string(ZADSPLASH_TEST_DATA "/realworld/") + file.name;
  // Checked first because a refused case expects the conversion to fail, and a missing image could
  // make it fail for the wrong reason.
  ASSERT_TRUE(zadtest::FileExists(image)) << image;
  const std::string output = File("out.bin");
  // JPEG store files, should any be made, go to the temporary folder.
  zadtest::CurrentDirectory inTemporaryFolder(dir_.Path());

  // The marker is looked for before the .idx file, so an image that has both is treated as
  // refused. No prediction gives a pixel count here, hence the fixed 64; a refusal must also leave
  // the host's pixels as they were.
  if (zadtest::FileExists(image + ".refused")) {
    EXPECT_FALSE(Convert(image, TypeOf(file.name), output, OutputBinary, 64));
    EXPECT_TRUE(PixelsUntouched());
    return;
  }
  Expected expected;
  ASSERT_TRUE(ReadExpected(image + ".idx", expected)) << "no usable " << file.name << ".idx";

  // The count passed is width x height, which ReadExpected has already verified.
  ASSERT_TRUE(Convert(image, TypeOf(file.name), output, OutputBinary, expected.pixels.size()));
  EXPECT_EQ(Pixels(), expected.pixels);
  const std::vector<uint8_t> record = zadtest::ReadFileBytes(output);
  // Guards the fixed offsets below and the subtraction of 10, which would wrap to a huge length
  // for a shorter record.
  ASSERT_GE(record.size(), 10u);
  EXPECT_EQ(record[0], expected.flags);
  EXPECT_EQ(record[1], 8);
  // Width and height are little-endian at offsets 2 and 4, as in this expression: 0x11 0x00 reads
  // as 17. Bytes 6 to 9 are not checked here.
  EXPECT_EQ(record[2] | record[3] << 8, expected.width);
  EXPECT_EQ(record[4] | record[5] << 8, expected.height);
  // The runs start right after the 10 header bytes. Decoding them covers the written file, which
  // could be wrong even where the indices handed over above are right.
  EXPECT_EQ(zadtest::DecodeRuns(record.data() + 10, record.size() - 10), expected.pixels);
}

// Files that hold one picture, as different tools and layouts store it, must convert
// to the same bitmap (the model's files aside).
const std::vector<std::vector<const char*>> SamePicture = {
    {"bmp_im_v3_24.bmp", "bmp_im_v5_24.bmp", "bmp_hand_topdown_24.bmp", "bmp_gm_v4_32alpha.bmp",
     "bmp_pil_32.bmp", "bmp_im_v5_icc.bmp", "png_im_iccp.png", "png_hand_empty_idat.png", "png_pil_apng.png",
     "webp_cwebp_lossless.webp"},
    {"bmp_im_v5_565.bmp", "bmp_im_v3_16.bmp"},
    {"bmp_pbm_os2_4.bmp", "png_pil_p_bits4.png", "gif_pil_twelve.gif", "gif_im_gif87.gif"},
    {"bmp_im_v3_1.bmp", "png_im_grey1.png", "bmp_pbm_os2_1.bmp"},
    {"png_im_icon_rgba.png", "png_im_icon_alphas.png", "png_opt_icon.png", "png_opt_rgba_reduce.png"},
    {"png_im_interlaced_rgba16.png", "png_im_pal8_alphas.png", "png_gm_rgba.png", "webp_pil_lossless_alpha.webp",
     "webp_im_lossless_alpha.webp"},
    {"png_im_icon_rgba.png", "webp_cwebp_lossless_exact.webp"},
};

using RealWorldPictures = zadtest::HostConversion;

// Compares conversions with each other, where the test above compares each with its model. The
// .idx file serves here just for its pixel count. One picture appears in two groups, which ties
// the lossless WebP file to the icon group.
TEST_F(RealWorldPictures, OnePictureStoredByDifferentToolsConvertsAlike) {
  zadtest::CurrentDirectory inTemporaryFolder(dir_.Path());
  for (const auto& group : SamePicture) {
    // Declared inside the loop over the groups so that each group starts without a reference.
    std::vector<int> first;
    for (const char* name : group) {
      SCOPED_TRACE(name);
      const std::string image = std::string(ZADSPLASH_TEST_DATA "/realworld/") + name;
      Expected expected;
      ASSERT_TRUE(ReadExpected(image + ".idx", expected));
      // A failed ASSERT leaves the whole test, so later files and groups are not tried, whereas a
      // difference found by the EXPECT below lets the loop go on.
      ASSERT_TRUE(Convert(image, TypeOf(name), File("out.bin"), OutputBinary, expected.pixels.size()));
      // The first file of a group sets the reference and the rest are held against it: in the
      // first group bmp_im_v3_24.bmp is the reference for nine others.
      if (first.empty()) {
        first = Pixels();
      } else {
        EXPECT_EQ(Pixels(), first) << "differs from " << group[0];
      }
    }
  }
}

// GoogleTest accepts just letters, digits and underscores in a parameter's name and requires the
// names to be unique. The extension is kept, so files that differ in nothing else still get
// different names: gif_im_page.gif becomes gif_im_page_gif.
std::string CaseName(const ::testing::TestParamInfo<RealWorldFile>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    // The cast is needed because isalnum is undefined for a negative value, which a plain char may
    // hold.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Makes one test per row, named like Files/RealWorld.ConvertsAsTheModelPredicts/bmp_im_v3_24_bmp,
// so a single image can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Files, RealWorld, ::testing::ValuesIn(Files), CaseName);

}  // namespace
