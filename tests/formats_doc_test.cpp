// docs/formats.md tells firmware developers what the three output forms hold. Its worked
// example must be what the library writes, its C source must compile with the device
// types the document gives, and its table of the system palette must be the one that
// the library hands to hosts.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exports/image_dll.h"
#include "support/png_writer.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "zadsplash.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The fenced blocks that follow the document's "<!-- example: NAME -->" marks, by name,
// each as its lines.
std::map<std::string, std::vector<std::string>> DocumentExamples() {
  std::ifstream doc(ZADSPLASH_FORMATS_DOC);
  std::map<std::string, std::vector<std::string>> examples;
  const std::string mark = "<!-- example: ";
  std::string line;
  while (std::getline(doc, line)) {
    if (line.compare(0, mark.size(), mark) != 0) continue;
    const std::string name = line.substr(mark.size(), line.find(" -->") - mark.size());
    if (!std::getline(doc, line) || line.compare(0, 3, "```") != 0) continue;
    std::vector<std::string>& lines = examples[name];
    while (std::getline(doc, line) && line != "```") lines.push_back(line);
  }
  return examples;
}

std::string Joined(const std::vector<std::string>& lines, const char* end, bool endLast) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() || endLast ? end : "");
  return text;
}

std::string Text(const std::string& path) {
  const Bytes bytes = zadtest::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The example image: top row red and white, bottom row blue and a transparent pixel.
Bytes ExampleImage() {
  zadtest::PngImage image;
  image.width = 2;
  image.height = 2;
  image.colourType = zadtest::PngTypeRgba;
  image.samples = {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0};
  return zadtest::EncodePng(image);
}

class FormatsDocument : public testing::Test {
 protected:
  void SetUp() override {
    examples_ = DocumentExamples();
    zadtest::WriteFileBytes(dir_.File("example.png"), ExampleImage());
  }

  // The example converted into the output kind; the output file's path.
  std::string Convert(int kind, const std::string& name) {
    zad::ImageDll dll;
    dll.SetInput(dir_.File("example.png").c_str(), ImagePng);
    dll.SetOutput(dir_.File(name).c_str());
    EXPECT_TRUE(dll.RunConversion(kind, nullptr)) << dll.LastError();
    return dir_.File(name);
  }

  const std::vector<std::string>& Example(const std::string& name) {
    EXPECT_EQ(examples_.count(name), 1u) << "docs/formats.md has no example " << name;
    return examples_[name];
  }

  zadtest::TempDir dir_;
  std::map<std::string, std::vector<std::string>> examples_;
};

TEST_F(FormatsDocument, BinaryRecordIsWhatTheLibraryWrites) {
  Bytes shown;
  std::istringstream hexBytes(Joined(Example("binary"), " ", false));
  for (unsigned value; hexBytes >> std::hex >> value;) shown.push_back(static_cast<uint8_t>(value));
  EXPECT_EQ(zadtest::ReadFileBytes(Convert(OutputBinary, "example.bin")), shown);
}

TEST_F(FormatsDocument, IntelHexImageIsWhatTheLibraryWrites) {
  // CR LF after every record but the last.
  EXPECT_EQ(Text(Convert(OutputHex, "example.hex")), Joined(Example("hex"), "\r\n", false));
}

TEST_F(FormatsDocument, CSourceIsWhatTheLibraryWritesAndCompilesWithTheDeviceTypes) {
  const std::string source = Convert(OutputSource, "example.c");
  EXPECT_EQ(Text(source), Joined(Example("source"), "\r\n", true));

  const std::string unit = dir_.File("firmware.c");
  {
    std::ofstream out(unit, std::ios::binary);
    out << Joined(Example("device-types"), "\n", true) << Text(source);
  }
  const zadtest::ProgramResult compiled = zadtest::RunProgram(
      ZADSPLASH_C_COMPILER, {"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-c", unit, "-o",
                             dir_.File("firmware.o")});
  EXPECT_EQ(compiled.exitCode, 0) << compiled.err;
}

// The colours of the document's palette table (after "<!-- palette -->": rows of an
// index and the colours from it on as `#RRGGBB`), by index.
std::map<int, std::vector<uint8_t>> DocumentPalette() {
  std::ifstream doc(ZADSPLASH_FORMATS_DOC);
  std::map<int, std::vector<uint8_t>> colours;
  std::string line;
  while (std::getline(doc, line) && line != "<!-- palette -->") {
  }
  while (std::getline(doc, line) && !line.empty()) {
    std::istringstream row(line);
    std::string bar, first;
    if (!(row >> bar >> first) || first.find_first_not_of("0123456789") != std::string::npos) continue;
    int index = std::stoi(first);
    for (std::string cell; row >> cell;) {
      if (cell.size() != 9 || cell.front() != '`' || cell[1] != '#') continue;
      const unsigned long rgb = std::stoul(cell.substr(2, 6), nullptr, 16);
      colours[index++] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
    }
  }
  return colours;
}

TEST(FormatsDocumentPalette, IsTheTableThatHostsReceive) {
  std::vector<uint8_t> library(3 * ZADSPLASH_PALETTE_COLOURS);
  ASSERT_EQ(ZadSplashPalette(library.data()), ZADSPLASH_PALETTE_COLOURS);
  const std::map<int, std::vector<uint8_t>> document = DocumentPalette();
  ASSERT_EQ(document.size(), size_t{ZADSPLASH_PALETTE_COLOURS}) << "docs/formats.md's palette table is incomplete";
  for (const auto& [index, colour] : document) {
    ASSERT_LT(index, ZADSPLASH_PALETTE_COLOURS);
    EXPECT_EQ(colour, std::vector<uint8_t>(library.begin() + 3 * index, library.begin() + 3 * index + 3))
        << "entry " << index;
  }
}

}  // namespace
