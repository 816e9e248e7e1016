// The shared library as a host sees it: what it exports, and that it loads and
// unloads cleanly with its global object.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/host_library.h"

namespace {

using zadtest::HostLibrary;

std::string LibraryName() {
  const std::string path = ZADSPLASH_SHARED_LIBRARY;
  return path.substr(path.find_last_of('/') + 1);
}

TEST(SharedLibrary, ExportsExactlyTheThreeHostFunctions) {
  const std::string command = "nm -D --defined-only '" + std::string(ZADSPLASH_SHARED_LIBRARY) + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string names;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    std::string entry(line);
    const std::string name = entry.substr(entry.find_last_of(' ') + 1);
    names += name;  // each ends in a line feed
  }
  ASSERT_EQ(pclose(pipe), 0);
  // The JPEG library's system memory interface is the one further set of symbols a
  // build may export; the host interface must be there, and nothing else.
  std::string host;
  for (const char* fn : {"ConvertImage\n", "ZadSplashInput\n", "ZadSplashOutput\n"}) {
    EXPECT_NE(names.find(fn), std::string::npos) << fn;
    host += fn;
  }
  std::string rest = names;
  for (const char* fn : {"ConvertImage\n", "ZadSplashInput\n", "ZadSplashOutput\n"}) {
    rest.erase(rest.find(fn), std::string(fn).size());
  }
  for (const char* jpeg : {"jpeg_get_small\n", "jpeg_free_small\n", "jpeg_get_large\n",
                           "jpeg_free_large\n", "jpeg_mem_available\n", "jpeg_open_backing_store\n",
                           "jpeg_mem_init\n", "jpeg_mem_term\n"}) {
    const size_t at = rest.find(jpeg);
    if (at != std::string::npos) rest.erase(at, std::string(jpeg).size());
  }
  EXPECT_EQ(rest, "") << "unexpected exports";
}

TEST(SharedLibrary, LoadsResolvesByNameAndUnloads) {
  {
    HostLibrary library(ZADSPLASH_SHARED_LIBRARY);
    ASSERT_TRUE(library.Loaded()) << library.Error();
    ASSERT_NE(library.ZadSplashInput, nullptr);
    ASSERT_NE(library.ZadSplashOutput, nullptr);
    ASSERT_NE(library.ConvertImage, nullptr);
    EXPECT_TRUE(zadtest::IsMapped(LibraryName()));
    library.ZadSplashInput("never-opened.png", 2);
    library.ZadSplashOutput("never-written.hex");
  }
  // Unloading unmapped the library, which runs the global object's destructor.
  EXPECT_FALSE(zadtest::IsMapped(LibraryName()));
  HostLibrary again(ZADSPLASH_SHARED_LIBRARY);
  EXPECT_TRUE(again.Loaded()) << again.Error();
}

}  // namespace
