// C source output that fits a build: --replace makes the file hold exactly the new bitmap,
// a batch names each bitmap from its image's file name, and --header writes the extern
// declarations of every bitmap the C files define, so that the files of a batch and the
// code that uses them compile and link together.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/cli_runner.h"
#include "support/jpeg_writer.h"
#include "support/output_formats.h"
#include "support/png_writer.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using zadtest::FileExists;
using zadtest::ProgramResult;
using zadtest::ReadFileBytes;
using zadtest::RunCli;
using zadtest::TempDir;
using Bytes = std::vector<uint8_t>;

// The bytes come back unchanged, so the tests below can look for the "\r\n" line ends that the
// tool writes.
std::string Text(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text) {
  zadtest::WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

// A 24-bit image filled with a test pattern. The tests pick different sizes for different images,
// so that a size in the output tells which image it came from.
Bytes Bmp(int32_t width, int32_t height) {
  return zadtest::BuildBmp(zadtest::Bmp24Spec(width, height, zadtest::PatternSamples(width, height, 3)));
}

// The samples are appended one by one, so the image's sample type need not be the byte type the
// pattern comes in.
Bytes Png(uint32_t width, uint32_t height) {
  zadtest::PngImage image;
  image.width = width;
  image.height = height;
  image.colourType = zadtest::PngTypeRgb;
  for (uint8_t s : zadtest::PatternSamples(static_cast<int>(width), static_cast<int>(height), 3)) image.samples.push_back(s);
  return zadtest::EncodePng(image);
}

// The lines of docs/formats.md's fenced block after "<!-- example: NAME -->".
std::vector<std::string> DocumentExample(const std::string& name) {
  std::ifstream doc(std::string(ZADSPLASH_SOURCE_DIR) + "/docs/formats.md");
  std::vector<std::string> lines;
  std::string line;
  // The empty body skips lines until the marker has been read. Without a marker the loop ends at
  // the end of the document, the next read fails, and the caller gets an empty list.
  while (std::getline(doc, line) && line != "<!-- example: " + name + " -->") {
  }
  // Only the first three characters are compared, so a fence that names a language, such as
  // "```c", is accepted too.
  if (!std::getline(doc, line) || line.compare(0, 3, "```") != 0) return lines;
  while (std::getline(doc, line) && line != "```") lines.push_back(line);
  // The lines carry no line end, because getline drops it. The caller chooses one through Joined.
  return lines;
}

// The ending follows every line, the last one too. Callers pass "\r\n" to compare with a header
// the tool wrote and "\n" for a file they only hand to the compiler.
std::string Joined(const std::vector<std::string>& lines, const char* end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

TEST(SourceOutput, ReplaceMakesTheFileHoldExactlyTheNewBitmap) {
  TempDir dir;
  zadtest::WriteFileBytes(dir.File("a.bmp"), Bmp(9, 5));
  zadtest::WriteFileBytes(dir.File("b.png"), Png(6, 4));
  const std::string source = dir.File("splash.c");
  // The reference: the same image converted to a file that did not exist before. Whatever
  // --replace leaves in splash.c has to equal it byte for byte.
  ASSERT_EQ(RunCli({"convert", dir.File("b.png"), "-o", dir.File("alone.c"), "-q"}).exitCode, 0);
  // The same steps run twice, since the tool writes its result by another route when --max-size is
  // given. The limit of 1M is there to select that route, not to be reached.
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, std::vector<std::string>{"--max-size", "1M"}}) {
    SCOPED_TRACE(extra.empty() ? "direct" : "through a temporary file");
    // Each round puts foreign text in the file and then adds a bitmap to it without --replace, so
    // there are two kinds of earlier content to get rid of. Both conversions use the default name.
    WriteText(source, "/* earlier text */\r\n");
    ASSERT_EQ(RunCli({"convert", dir.File("a.bmp"), "-o", source, "-q"}).exitCode, 0);
    // The names the file declares are no obstacle: they go with it.
    std::vector<std::string> args = {"convert", dir.File("b.png"), "-o", source, "--replace"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramResult replaced = RunCli(args);
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_TRUE(ReadFileBytes(source) == ReadFileBytes(dir.File("alone.c")));
    EXPECT_NE(replaced.out.find(": C source, bitmap 1 of 1 (line 1, CustomSplash_Bitmap), 6 x 4"), std::string::npos)
        << replaced.out;
  }
  // The .hex ending selects another format. Misused options give exit code 2 and a hint on
  // standard error, unlike the exit code 1 of a conversion that fails later on.
  const ProgramResult refused = RunCli({"convert", dir.File("b.png"), "-o", dir.File("b.hex"), "--replace"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err, "zadsplash convert: --replace applies to C source only\nTry 'zadsplash convert --help'.\n");
}

// An append through a temporary file (--max-size) counts its place in the file it goes to.
TEST(SourceOutput, AnAppendThroughATemporaryFileTellsItsPlaceInTheFile) {
  TempDir dir;
  zadtest::WriteFileBytes(dir.File("a.bmp"), Bmp(9, 5));
  const std::string source = dir.File("splash.c");
  ASSERT_EQ(RunCli({"convert", dir.File("a.bmp"), "-o", source, "--name", "one", "-q"}).exitCode, 0);
  // The second bitmap gets its own name because, without --replace, the first one stays in the
  // file and the two must not define the same names.
  const ProgramResult second = RunCli({"convert", dir.File("a.bmp"), "-o", source, "--name", "two", "--max-size", "1M"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  const ProgramResult shown = RunCli({"show", source, "-o", dir.File("shown.png")});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  // The expected text is taken from what show reports about the finished file, so no line number
  // is written down here. The part from "C source" up to "; preview" must also appear in the
  // summary of the conversion.
  const std::string described = shown.out.substr(shown.out.find("C source"));
  EXPECT_NE(second.out.find(": " + described.substr(0, described.find("; preview"))), std::string::npos)
      << second.out << described;
  EXPECT_NE(described.find("bitmap 2 of 2"), std::string::npos) << described;
}

TEST(SourceOutput, ABatchNamesEachBitmapFromItsImage) {
  TempDir dir;
  // Characters that C does not allow in a name become underscores. A name that starts with a digit
  // or an underscore gets "bitmap_" in front, so "_menu" turns into bitmap__menu with two
  // underscores. A long name is cut off, here after "bey".
  const struct {
    const char* file;
    const char* names;
  } images[] = {
      {"boot-logo.png", "boot_logo"},
      {"2nd screen.bmp", "bitmap_2nd_screen"},
      {"_menu.bmp", "bitmap__menu"},
      {"a_very_long_name_of_an_image_that_goes_on_and_on_beyond_the_limit.png",
       "a_very_long_name_of_an_image_that_goes_on_and_on_bey"},
  };
  std::filesystem::create_directory(dir.File("out"));
  std::vector<std::string> args = {"convert"};
  for (const auto& image : images) {
    const std::string path = dir.File(image.file);
    // The last letter of the file name picks the encoder: .bmp ends in p, .png in g.
    zadtest::WriteFileBytes(path, std::string(image.file).back() == 'p' ? Bmp(5, 3) : Png(4, 2));
    args.push_back(path);
  }
  args.insert(args.end(), {"-O", dir.File("out"), "-f", "c"});
  const ProgramResult batch = RunCli(args);
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  for (const auto& image : images) {
    SCOPED_TRACE(image.file);
    // Guards the table itself: the limit counts the name before _Bitmap or _BitmapData is added,
    // and the cut name above is exactly 52 characters long.
    ASSERT_LE(std::string(image.names).size(), 52u);
    // The output file keeps the image's own stem. boot-logo.png becomes boot-logo.c with its
    // hyphen, while the bitmap inside is called boot_logo.
    const std::string output = dir.File("out/" + std::filesystem::path(image.file).stem().string() + ".c");
    const std::string text = Text(output);
    EXPECT_EQ(text.find("ROMDATA PEGUBYTE " + std::string(image.names) + "_BitmapData["), 0u) << text.substr(0, 80);
    EXPECT_NE(batch.out.find("(line 1, " + std::string(image.names) + "_Bitmap)"), std::string::npos) << batch.out;
  }

  // --name still names them all, as a single conversion.
  std::filesystem::remove_all(dir.File("out"));
  // The folder is emptied because converting into the C files that are already there would append
  // to them, and the new bitmap would not be at position 0.
  std::filesystem::create_directory(dir.File("out"));
  args.insert(args.end(), {"--name", "same"});
  ASSERT_EQ(RunCli(args).exitCode, 0);
  EXPECT_EQ(Text(dir.File("out/boot-logo.c")).find("ROMDATA PEGUBYTE same_BitmapData["), 0u);

  // Two images whose names would be one are refused before anything is written.
  zadtest::WriteFileBytes(dir.File("boot_logo.bmp"), Bmp(3, 3));
  // The two images would go to different files, boot-logo.c and boot_logo.c, so only the bitmap
  // names clash. Starting from an empty folder makes the is_empty check below prove that neither
  // file was begun.
  std::filesystem::remove_all(dir.File("out"));
  std::filesystem::create_directory(dir.File("out"));
  const ProgramResult clash = RunCli({"convert", dir.File("boot-logo.png"), dir.File("boot_logo.bmp"), "-O", dir.File("out"), "-f", "c"});
  EXPECT_EQ(clash.exitCode, 2);
  EXPECT_EQ(clash.err, "zadsplash convert: " + dir.File("boot_logo.bmp") + " and " + dir.File("boot-logo.png") +
                           " would both name their bitmap boot_logo; rename one, or convert them apart\n"
                           "Try 'zadsplash convert --help'.\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("out")));
}

// Prints each bitmap's record, reaching the bitmaps only through the header: how the
// rest of a firmware build uses them.
std::string PrintingProgram(const std::vector<std::string>& names) {
  // device.h has to come before bitmaps.h, whose declarations use types that it defines.
  std::string program = std::string("#include <stdio.h>\n#include \"device.h\"\n#include \"bitmaps.h\"\n") +
                        zadtest::PrintBitmapFunction + "int main(void) {\n";
  // Taking sizeof of the data array compiles only if the header declares the array with its
  // length; an extern array with empty brackets has no size.
  for (const std::string& name : names) program += "  Print(&" + name + "_Bitmap, sizeof " + name + "_BitmapData);\n";
  return program + "  return 0;\n}\n";
}

ProgramResult Compile(const std::vector<std::string>& sources, const std::string& program, const TempDir& dir) {
  // With -Werror any warning about the generated code fails the test. The include path lets the
  // sources find device.h, bitmaps.h and the out folder in the temporary directory.
  std::vector<std::string> args = {"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-I", dir.Path(), "-o", program};
  args.insert(args.end(), sources.begin(), sources.end());
  return zadtest::RunProgram(ZADSPLASH_C_COMPILER, args);
}

TEST(SourceOutput, ABatchAndItsHeaderCompileAndLinkTogether) {
  TempDir dir;
  const std::vector<std::pair<std::string, Bytes>> images = {
      {"boot-logo.png", Png(12, 5)}, {"2nd.bmp", Bmp(7, 4)}, {"menu.jpg", zadtest::WriteJpeg(9, 6, zadtest::PatternSamples(9, 6, 3), {})}};
  // In the same order as the images above: the program prints by this list, and the expected text
  // is built by that one.
  const std::vector<std::string> names = {"boot_logo", "bitmap_2nd", "menu"};
  std::filesystem::create_directory(dir.File("out"));
  std::vector<std::string> args = {"convert"};
  for (const auto& [file, bytes] : images) {
    zadtest::WriteFileBytes(dir.File(file), bytes);
    args.push_back(dir.File(file));
  }
  const std::string header = dir.File("bitmaps.h");
  args.insert(args.end(), {"-O", dir.File("out"), "-f", "source", "--header", header});
  const ProgramResult batch = RunCli(args);
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  EXPECT_NE(batch.out.find(header + ": C header declaring 3 bitmaps\n"), std::string::npos) << batch.out;

  // Each C file its own translation unit with the device's types, as a build compiles
  // them, after the header: the compiler holds every declaration to its definition.
  WriteText(dir.File("device.h"), Joined(DocumentExample("device-types"), "\n"));
  std::vector<std::string> sources = {dir.File("main.c")};
  std::string expected;
  for (size_t i = 0; i < images.size(); ++i) {
    const std::string stem = std::filesystem::path(images[i].first).stem().string();
    const std::string unit = dir.File("unit_" + std::to_string(i) + ".c");
    WriteText(unit, "#include \"device.h\"\n#include \"bitmaps.h\"\n#include \"out/" + stem + ".c\"\n");
    sources.push_back(unit);
    // The expected record comes from converting the same image to binary, so the lossy JPEG needs
    // no special treatment. record.bin is overwritten in each round and must be read before the
    // next one.
    ASSERT_EQ(RunCli({"convert", dir.File(images[i].first), "-o", dir.File("record.bin"), "-q"}).exitCode, 0);
    expected += zadtest::PrintedRecord(ReadFileBytes(dir.File("record.bin")));
  }
  WriteText(dir.File("main.c"), PrintingProgram(names));
  const ProgramResult compiled = Compile(sources, dir.File("print"), dir);
  ASSERT_EQ(compiled.exitCode, 0) << compiled.err << Text(header);
  const ProgramResult printed = zadtest::RunProgram(dir.File("print"), {});
  EXPECT_EQ(printed.out, expected);
  // The include guard lets a unit include the header twice.
  WriteText(dir.File("twice.c"), "#include \"device.h\"\n#include \"bitmaps.h\"\n#include \"bitmaps.h\"\n");
  // Compile passes its list on as it is, so the flag can travel among the sources. It is needed
  // because twice.c has no main and could not be linked.
  EXPECT_EQ(Compile({dir.File("twice.c"), "-c"}, dir.File("twice.o"), dir).exitCode, 0);
}

// With -o the header declares every bitmap of the file, the earlier ones too, and takes
// the form docs/formats.md gives.
TEST(SourceOutput, TheHeaderDeclaresEveryBitmapOfTheFileInTheDocumentsForm) {
  TempDir dir;
  zadtest::WriteFileBytes(dir.File("a.bmp"), Bmp(9, 5));
  zadtest::WriteFileBytes(dir.File("b.png"), Png(6, 4));
  const std::string source = dir.File("screens.c");
  const std::string header = dir.File("screens.h");
  ASSERT_EQ(RunCli({"convert", dir.File("a.bmp"), "-o", source, "--name", "logo", "-q"}).exitCode, 0);
  const ProgramResult second = RunCli({"convert", dir.File("b.png"), "-o", source, "--header", header, "-q"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  const std::string text = Text(header);
  EXPECT_EQ(text.find("/*"), 0u) << text;
  // The guard follows the header's file name, so screens.h gives SCREENS_H.
  EXPECT_NE(text.find("#ifndef SCREENS_H\r\n#define SCREENS_H\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nextern ROMDATA PEGUBYTE logo_BitmapData["), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nextern ZadBitmap logo_Bitmap;\r\n"), std::string::npos) << text;
  // The declarations keep the order of the C file: the earlier logo comes before the bitmap just
  // added under the default name.
  EXPECT_LT(text.find("logo_Bitmap;"), text.find("CustomSplash_BitmapData"));
  EXPECT_NE(text.find("\r\nextern ZadBitmap CustomSplash_Bitmap;\r\n"), std::string::npos) << text;
  // The expected ending is 26 characters long, counting each "\r\n" as two. Taking exactly that
  // many from the end shows that nothing follows the guard; another header name changes the
  // number.
  EXPECT_EQ(text.substr(text.size() - 26), "\r\n#endif /* SCREENS_H */\r\n");

  // The document's example: its worked example's C source, declared.
  zadtest::PngImage example;
  example.width = 2;
  example.height = 2;
  example.colourType = zadtest::PngTypeRgba;
  // Four RGBA pixels: opaque red, white and blue, then a fully transparent one. They have to stay
  // in step with the worked example in the document.
  example.samples = {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0};
  zadtest::WriteFileBytes(dir.File("example.png"), zadtest::EncodePng(example));
  ASSERT_EQ(RunCli({"convert", dir.File("example.png"), "-o", dir.File("example.c"), "--header", dir.File("example.h")})
                .exitCode,
            0);
  const std::vector<std::string> documented = DocumentExample("header");
  ASSERT_FALSE(documented.empty()) << "docs/formats.md has no example header";
  EXPECT_EQ(Text(dir.File("example.h")), Joined(documented, "\r\n"));

  // C source on standard output: the header's summary goes beside it, and the header
  // declares what went into the stream.
  std::remove(dir.File("example.h").c_str());
  // Standard output has no file ending to tell the format, hence -f c. The stream must equal
  // example.c exactly, so the summary may appear only on standard error.
  const ProgramResult streamed =
      RunCli({"convert", dir.File("example.png"), "-o", "-", "-f", "c", "--header", dir.File("example.h")});
  ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
  EXPECT_EQ(streamed.out, Text(dir.File("example.c")));
  EXPECT_NE(streamed.err.find(dir.File("example.h") + ": C header declaring 1 bitmap\n"), std::string::npos)
      << streamed.err;
  EXPECT_EQ(Text(dir.File("example.h")), Joined(documented, "\r\n"));
}

TEST(SourceOutput, HeadersThatCannotBeWrittenAreRefused) {
  TempDir dir;
  zadtest::WriteFileBytes(dir.File("a.png"), Png(4, 2));
  zadtest::WriteFileBytes(dir.File("b.png"), Png(4, 2));
  const std::string hint = "Try 'zadsplash convert --help'.\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } refusals[] = {
      {{"convert", dir.File("a.png"), "-o", dir.File("a.hex"), "--header", dir.File("a.h")},
       "zadsplash convert: --header applies to C source only\n" + hint},
      {{"convert", dir.File("a.png"), "-o", dir.File("a.c"), "--header", dir.File("a.c")},
       "zadsplash convert: the header " + dir.File("a.c") + " is " + dir.File("a.c") + ", a file of the conversion\n" + hint},
      {{"convert", dir.File("a.png"), dir.File("b.png"), "-O", dir.Path(), "-f", "c", "--name", "x", "--header", dir.File("x.h")},
       "zadsplash convert: --name gives every bitmap of the batch the same names, which one header cannot declare; "
       "leave it out to name each from its image\n" + hint},
  };
  // These mistakes can be seen from the arguments alone, so each run ends with code 2, and the
  // checks after the loop find no output file.
  for (const auto& refusal : refusals) {
    const ProgramResult run = RunCli(refusal.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, refusal.err);
  }
  EXPECT_FALSE(FileExists(dir.File("a.c")));
  EXPECT_FALSE(FileExists(dir.File("a.hex")));

  // Two files that define the same names (an earlier bitmap of one is named as another's
  // new one): the C files are written, the header is not.
  std::filesystem::create_directory(dir.File("out"));
  // Plants a bitmap called b in out/a.c. The batch then appends bitmap a to that file and writes
  // its own b to out/b.c, so b_Bitmap is defined twice although the image names differ.
  ASSERT_EQ(RunCli({"convert", dir.File("b.png"), "-o", dir.File("out/a.c"), "--name", "b", "-q"}).exitCode, 0);
  const ProgramResult clash =
      RunCli({"convert", dir.File("a.png"), dir.File("b.png"), "-O", dir.File("out"), "-f", "c", "--header", dir.File("x.h"), "-q"});
  // Code 1 and no usage hint: the arguments were fine, and the clash lies in what the C files
  // hold.
  EXPECT_EQ(clash.exitCode, 1);
  EXPECT_EQ(clash.err, "zadsplash convert: " + dir.File("x.h") + ": not written: " + dir.File("out/a.c") + " and " +
                           dir.File("out/b.c") + " both define b_Bitmap, which one header cannot declare twice\n");
  EXPECT_FALSE(FileExists(dir.File("x.h")));
  EXPECT_TRUE(FileExists(dir.File("out/b.c")));
}

}  // namespace
