// zadsplash palette: every form read back by a parser of its own format (not the
// writer's code) gives exactly the library's palette, in index order.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "zadsplash.h"

namespace {

using zadtest::ProgramResult;
using zadtest::RunCli;
using Colours = std::vector<uint8_t>;

// The reference that both the file test and the standard output test compare with.
// ZadSplashPalette gets only a pointer, so the buffer must already have its full size, three bytes
// a colour.
Colours LibraryPalette() {
  Colours rgb(3 * ZADSPLASH_PALETTE_COLOURS);
  ZadSplashPalette(rgb.data());
  return rgb;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// GIMP's palette format: the magic line, then "Name:" and "Columns:" lines and '#'
// comments, then one colour a line, three decimal numbers and an optional name.
Colours ParseGimpPalette(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  Colours rgb;
  // Without the exact magic line the result stays empty, so the caller's comparison fails. getline
  // strips only the line feed, so a carriage return would count as a mismatch too.
  if (!std::getline(in, line) || line != "GIMP Palette") return rgb;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("Name:", 0) == 0 || line.rfind("Columns:", 0) == 0) continue;
    std::istringstream fields(line);
    int red = -1, green = -1, blue = -1;
    // The range is tested while the numbers are still ints, because the cast below would turn 256
    // into 0. A colour name after the third number is left unread.
    if (!(fields >> red >> green >> blue) || red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 ||
        blue > 255) {
      ADD_FAILURE() << "not a colour line: " << line;
      continue;
    }
    rgb.insert(rgb.end(), {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)});
  }
  return rgb;
}

// "N #RRGGBB" lines, N counting from 0.
Colours ParseTextList(const std::string& text) {
  std::istringstream in(text);
  Colours rgb;
  int expected = 0;
  // The index is compared as text, so a padded "07" fails where "7" passes.
  for (std::string index, colour; in >> index >> colour; ++expected) {
    EXPECT_EQ(index, std::to_string(expected));
    EXPECT_EQ(colour.size(), 7u);
    // "#1A2B3C" becomes 0x1A2B3C, and the shifts by 16, 8 and 0, each cut to a byte, give 0x1A,
    // 0x2B and 0x3C.
    const unsigned long value = std::stoul(colour.substr(1), nullptr, 16);
    rgb.insert(rgb.end(), {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value)});
  }
  return rgb;
}

// The swatch read by libpng as RGBA: the centre of cell N must show colour N, opaque,
// and the cells past the palette must be transparent.
Colours ParseSwatch(const std::vector<uint8_t>& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Colours rgb;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return rgb;
  EXPECT_EQ(image.width, 256u);
  EXPECT_EQ(image.height, 256u);
  // Up to here format describes the file itself; the next line replaces it with the layout wanted
  // for the pixels. So this check must come first, and PNG_IMAGE_SIZE after the change, to count
  // four bytes a pixel.
  EXPECT_NE(image.format & PNG_FORMAT_FLAG_COLORMAP, 0u) << "not a palette PNG";
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return rgb;
  for (uint32_t cell = 0; cell < 256; ++cell) {
    // Cells are 16 pixels square, 16 to a row, and the added 8 moves to the centre. Cell 17 is row
    // 1, column 1, so its centre is pixel (24, 24), at offset 4 * (24 * 256 + 24) = 24672.
    const uint8_t* pixel = &pixels[4 * ((cell / 16 * 16 + 8) * 256 + cell % 16 * 16 + 8)];
    if (cell < ZADSPLASH_PALETTE_COLOURS) {
      EXPECT_EQ(pixel[3], 255) << "cell " << cell;
      rgb.insert(rgb.end(), pixel, pixel + 3);
    } else {
      EXPECT_EQ(pixel[3], 0) << "cell " << cell << " is not transparent";
    }
  }
  return rgb;
}

TEST(CliPalette, EveryFormReadsBackAsTheLibrarysPalette) {
  zadtest::TempDir dir;
  const Colours expected = LibraryPalette();
  for (const char* name : {"system.gpl", "system.act", "system.png", "system.txt"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.File(name);
    const ProgramResult run = RunCli({"palette", "-o", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("248 colours"), std::string::npos) << run.out;
    const std::vector<uint8_t> bytes = zadtest::ReadFileBytes(path);
    const std::string extension = path.substr(path.size() - 3);
    if (extension == "gpl") {
      EXPECT_EQ(ParseGimpPalette(Text(bytes)), expected);
    } else if (extension == "act") {
      // Adobe's table: 256 entries of red, green, blue; those past the palette black.
      ASSERT_EQ(bytes.size(), 768u);
      // The size asserted above keeps both ranges inside the file: with 248 colours, 744 bytes and
      // then 24 zeros.
      EXPECT_EQ(Colours(bytes.begin(), bytes.begin() + expected.size()), expected);
      EXPECT_EQ(Colours(bytes.begin() + expected.size(), bytes.end()), Colours(768 - expected.size(), 0));
    } else if (extension == "png") {
      EXPECT_EQ(ParseSwatch(bytes), expected);
    } else {
      EXPECT_EQ(ParseTextList(Text(bytes)), expected);
    }
  }
}

TEST(CliPalette, StandardOutputWithAFormatAndTheSummaryBeside) {
  // "-" has no extension to tell the form from, hence --format. The summary must go to standard
  // error here, or the list would not parse.
  const ProgramResult run = RunCli({"palette", "-o", "-", "--format", "txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ParseTextList(run.out), LibraryPalette());
  EXPECT_NE(run.err.find("standard output"), std::string::npos) << run.err;
  const ProgramResult quiet = RunCli({"palette", "-o", "-", "-f", "act", "-q"});
  EXPECT_EQ(quiet.out.size(), 768u);
  EXPECT_EQ(quiet.err, "");
}

TEST(CliPalette, RefusalsTouchNoFile) {
  zadtest::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  };
  // Exit code 2 stands for a wrong command line, 1 for a path that cannot be written.
  const Case cases[] = {
      {{"palette"}, 2, "no output given"},
      {{"palette", "-o", dir.File("colours.pal")}, 2, "cannot tell the form"},
      {{"palette", "-o", dir.File("colours.txt"), "--format", "aco"}, 2, "unknown format 'aco'"},
      {{"palette", "-o", "-"}, 2, "standard output needs --format"},
      {{"palette", "extra", "-o", dir.File("colours.txt")}, 2, "takes no operand"},
      {{"palette", "-o", dir.File("missing/colours.gpl")}, 1, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const ProgramResult run = RunCli(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // The cases share one folder, so this single check covers them all, the missing subfolder
  // included.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
