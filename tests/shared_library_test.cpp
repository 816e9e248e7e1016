// The shared library as a host sees it: what it exports (the functions of the version
// script, all declared in the public header, and nothing of the JPEG library linked into
// it), that it needs no JPEG library of the system's, and that it loads and unloads
// cleanly with its global object.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/host_library.h"
#include "support/temp_dir.h"
#include "zadsplash.h"

namespace {

using zadtest::HostLibrary;

std::string LibraryName() {
  const std::string path = ZADSPLASH_SHARED_LIBRARY;
  return path.substr(path.find_last_of('/') + 1);
}

// The standard output of a shell command; fails the test when the command fails.
std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

std::string TextOf(const std::string& path) {
  const std::vector<uint8_t> bytes = zadtest::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The names of the version script's global lists, comments aside.
std::set<std::string> MapExports(const std::string& map) {
  const std::string text = std::regex_replace(map, std::regex(R"(/\*[^]*?\*/)"), " ");
  std::set<std::string> names;
  const std::regex global(R"(global:([^:}]*))");
  for (auto list = std::sregex_iterator(text.begin(), text.end(), global); list != std::sregex_iterator(); ++list) {
    const std::string entries = (*list)[1];
    const std::regex name(R"(([A-Za-z_][A-Za-z0-9_]*)\s*;)");
    for (auto it = std::sregex_iterator(entries.begin(), entries.end(), name); it != std::sregex_iterator(); ++it) {
      names.insert((*it)[1]);
    }
  }
  return names;
}

struct DynamicSymbol {
  char type;
  std::string name;  // without a version suffix
};

// The shared library's dynamic symbols of nm's listing (--defined-only or --undefined-only).
std::vector<DynamicSymbol> DynamicSymbols(const char* which) {
  std::istringstream listing(
      CommandOutput(std::string("nm -D ") + which + " '" + ZADSPLASH_SHARED_LIBRARY + "'"));
  std::vector<DynamicSymbol> symbols;
  for (std::string line; std::getline(listing, line);) {
    // [value] type name: the last two fields.
    std::istringstream fields(line);
    std::vector<std::string> tokens;
    for (std::string token; fields >> token;) tokens.push_back(token);
    if (tokens.size() < 2) continue;
    const std::string& name = tokens.back();
    symbols.push_back({tokens[tokens.size() - 2][0], name.substr(0, name.find('@'))});
  }
  return symbols;
}

TEST(SharedLibrary, ExportsExactlyTheFunctionsOfItsVersionScript) {
  const std::set<std::string> listed = MapExports(TextOf(ZADSPLASH_EXPORT_MAP));
  const std::string header = TextOf(ZADSPLASH_PUBLIC_HEADER);
  for (const char* host :
       {"ConvertImage", "ZadSplashInput", "ZadSplashOutput", "ZadSplashImageSize", "ZadSplashLastError",
        "ZadSplashLastWarning", "ZadSplashInputMemory", "ZadSplashOutputMemory", "ZadSplashPalette",
        "ZadSplashVersion", "ZadSplashSymbolName", "ZadSplashLastRecord", "ZadSplashDither", "ZadSplashGeometry",
        "ZadSplashBackground", "ZadSplashMaxRecordSize", "ZadSplashReset", "ZadSplashLastDither"}) {
    EXPECT_EQ(listed.count(host), 1u) << host;
  }
  for (const std::string& name : listed) {
    EXPECT_TRUE(std::regex_search(header, std::regex("\\b" + name + "\\s*\\(")))
        << name << " is exported but not a function of the public header";
  }
  std::set<std::string> exported;
  for (const DynamicSymbol& symbol : DynamicSymbols("--defined-only")) {
    if (symbol.type != 'A') exported.insert(symbol.name);  // 'A': a version node's name
  }
  EXPECT_EQ(exported, listed);
}

// The JPEG library inside is the library's own: nothing of a JPEG library is imported, so
// that the system's, which a host may use, is neither loaded for us nor bound to us.
TEST(SharedLibrary, NeedsNoJpegLibraryOfTheSystem) {
  const std::string needed = CommandOutput(std::string("readelf -d '") + ZADSPLASH_SHARED_LIBRARY + "'");
  EXPECT_NE(needed.find("(NEEDED)"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("libjpeg"), std::string::npos) << needed;
  const std::regex jpegSymbol("^(jpeg|jinit|jsimd|jcopy|jzero|jdiv|jround)_");
  for (const DynamicSymbol& symbol : DynamicSymbols("--undefined-only")) {
    EXPECT_FALSE(std::regex_search(symbol.name, jpegSymbol)) << symbol.name << " is imported";
  }
}

TEST(SharedLibrary, LoadsResolvesByNameAndUnloads) {
  {
    HostLibrary library(ZADSPLASH_SHARED_LIBRARY);
    ASSERT_TRUE(library.Loaded()) << library.Error();
    ASSERT_NE(library.ZadSplashInput, nullptr);
    ASSERT_NE(library.ZadSplashOutput, nullptr);
    ASSERT_NE(library.ConvertImage, nullptr);
    ASSERT_NE(library.ZadSplashImageSize, nullptr);
    ASSERT_NE(library.ZadSplashLastError, nullptr);
    ASSERT_NE(library.ZadSplashLastWarning, nullptr);
    EXPECT_STREQ(library.ZadSplashLastWarning(), "") << "before any conversion";
    EXPECT_TRUE(zadtest::IsMapped(LibraryName()));
    library.ZadSplashInput("never-opened.png", 2);
    library.ZadSplashOutput("never-written.hex");
    int width = -1, height = -1;
    EXPECT_FALSE(library.ZadSplashImageSize(&width, &height));
    EXPECT_EQ(width, -1);
    EXPECT_STREQ(library.ZadSplashLastError(), "never-opened.png: No such file or directory");
    // The loaded library tells its own version, the header's, and its palette.
    ASSERT_NE(library.ZadSplashVersion, nullptr);
    EXPECT_STREQ(library.ZadSplashVersion(), ZADSPLASH_VERSION);
    ASSERT_NE(library.ZadSplashPalette, nullptr);
    unsigned char rgb[3 * ZADSPLASH_PALETTE_COLOURS + 1];
    rgb[sizeof rgb - 1] = 0xA5;
    EXPECT_EQ(library.ZadSplashPalette(nullptr), ZADSPLASH_PALETTE_COLOURS);
    EXPECT_EQ(library.ZadSplashPalette(rgb), ZADSPLASH_PALETTE_COLOURS);
    EXPECT_EQ(rgb[sizeof rgb - 1], 0xA5) << "written past the palette";
    EXPECT_EQ(rgb[3 * 247], 0xFF);  // the last grey is white
  }
  // Unloading unmapped the library, which runs the global object's destructor.
  EXPECT_FALSE(zadtest::IsMapped(LibraryName()));
  HostLibrary again(ZADSPLASH_SHARED_LIBRARY);
  EXPECT_TRUE(again.Loaded()) << again.Error();
}

}  // namespace
