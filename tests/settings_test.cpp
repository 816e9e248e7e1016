/*
 * Checks how ImageDll stores its settings, reading them back through its getters without running a
 * conversion. Input path and type are set together, the output path apart. No object is shared
 * between the tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "exports/image_dll.h"

namespace {

using zad::ImageDll;

TEST(ImageDllSettings, SettersStoreAndReplaceOnlyTheirOwnFields) {
  ImageDll dll;
  EXPECT_STREQ(dll.InputPath(), "");
  EXPECT_STREQ(dll.OutputPath(), "");
  EXPECT_EQ(dll.ImageType(), 0);

  dll.SetInput("first.png", 2);
  dll.SetOutput("out.hex");
  dll.SetInput("second.bmp", 0);
  EXPECT_STREQ(dll.InputPath(), "second.bmp");
  EXPECT_EQ(dll.ImageType(), 0);
  EXPECT_STREQ(dll.OutputPath(), "out.hex");

  dll.SetInput("any", -1);
  EXPECT_EQ(dll.ImageType(), -1) << "any type is stored unchanged";
}

TEST(ImageDllSettings, NullAndOverlongPathsAreStoredAsEmpty) {
  // 511 characters and the terminator make 512, the longest path kept; one character more gives an
  // empty path, not a shortened one.
  const std::string longest(511, 'p');
  const std::string tooLong(512, 'p');
  const struct {
    const char* path;
    const char* stored;
  } cases[] = {
      {longest.c_str(), longest.c_str()},
      {tooLong.c_str(), ""},
      {nullptr, ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    ImageDll dll;
    // Old values go in first, so that an empty result proves the refused path replaced them.
    dll.SetInput("old-input", 1);
    dll.SetOutput("old-output");
    dll.SetInput(c.path, 2);
    dll.SetOutput(c.path);
    EXPECT_STREQ(dll.InputPath(), c.stored);
    EXPECT_STREQ(dll.OutputPath(), c.stored);
    EXPECT_EQ(dll.ImageType(), 2) << "the type is stored whatever the path";
  }
}

}  // namespace
