/*
 * Checks the helpers for narrow (char) and wide (16-bit unit) strings: comparing, number
 * conversion, copying, appending and converting between the two. The copying tests write into
 * small local arrays and look at single units or the whole text. Whole wide results pass through
 * Wide, which makes a std::u16string that can be compared with a literal.
 */
#include "convert/string_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zad;

std::u16string Wide(const uint16_t* text) { return std::u16string(text, text + WideLength(text)); }

// Only the sign of a comparison result is checked, so a positive value becomes 1 and a negative
// one -1.
int Sign(int v) { return (v > 0) - (v < 0); }

// The end of the shorter string has to win over the signed byte value: 0xE9 is -23, below the
// terminator's 0, yet "ab" must sort before "ab\xE9".
TEST(StringHelpers, NarrowComparisonIsSignedAndShorterPrefixSortsFirst) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"ab", "abc", -1}, {"abc", "ab", 1}, {"abc", "abc", 0},
      {"\xE9", "A", -1},  // 0xE9 is negative as a signed character
      {"ab", "ab\xE9", -1}, {"", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Sign(NarrowCompare(c.a, c.b)), c.sign) << c.a << "|" << c.b;
  EXPECT_EQ(NarrowCompareN("abcX", "abcY", 3), 0);
  EXPECT_EQ(NarrowCompareN("x", "y", 0), 0);
  EXPECT_LT(NarrowCompareN("abcX", "abcY", 4), 0);
}

TEST(StringHelpers, WideComparisonIsUnsigned) {
  const uint16_t e9[] = {0x00E9, 0};
  const uint16_t a[] = {'A', 0};
  // As a signed value 0xFFFF would be -1 and sort below 'A'.
  const uint16_t high[] = {0xFFFF, 0};
  const uint16_t ab[] = {'A', 'B', 0};
  EXPECT_GT(WideCompare(e9, a), 0);
  EXPECT_GT(WideCompare(high, a), 0);
  EXPECT_LT(WideCompare(a, ab), 0);
  EXPECT_EQ(WideCompare(ab, ab), 0);
  EXPECT_EQ(WideCompareN(a, ab, 1), 0);
  EXPECT_EQ(WideCompareN(e9, a, 0), 0);
}

// The narrow parser skips leading blanks, while the wide one gives 0 for them. 4294967297 is 2^32
// + 1, so 1 is left after wrapping.
TEST(StringHelpers, TextToInteger) {
  const struct {
    const char* text;
    int32_t narrow;
    int32_t wide;
  } cases[] = {
      {"  -42x", -42, 0}, {"+7", 7, 7}, {"x1", 0, 0}, {" 5", 5, 0}, {"-", 0, 0},
      {"4294967297", 1, 1},  // wraps in 32 bits
      {"-2147483648", INT32_MIN, INT32_MIN},
  };
  for (const auto& c : cases) {
    uint16_t wide[32];
    NarrowToWide(wide, c.text);
    EXPECT_EQ(NarrowToInt(c.text), c.narrow) << c.text;
    EXPECT_EQ(WideToInt(wide), c.wide) << c.text;
  }
}

// A minus sign is expected for radix 10; with radix 16 the value -1 is written as its unsigned
// 32-bit pattern.
TEST(StringHelpers, IntToWide) {
  const struct {
    int32_t value;
    uint32_t radix;
    const char16_t* text;
  } cases[] = {
      {255, 16, u"ff"}, {-10, 10, u"-10"}, {0, 2, u"0"}, {-1, 16, u"ffffffff"},
      {INT32_MIN, 10, u"-2147483648"}, {35, 36, u"z"}, {5, 2, u"101"},
  };
  for (const auto& c : cases) {
    uint16_t out[40];
    EXPECT_EQ(Wide(IntToWide(c.value, c.radix, out)), std::u16string(c.text)) << c.value;
  }
}

TEST(StringHelpers, CopyWithLimitTerminatesOnlyWhenTheSourceEndedFirst) {
  const uint16_t abc[] = {'a', 'b', 'c', 0};
  uint16_t out[6] = {9, 9, 9, 9, 9, 9};
  WideCopyN(out, abc, 3);
  EXPECT_EQ(out[2], 'c');
  EXPECT_EQ(out[3], 9) << "no terminator when n units were copied";
  WideCopyN(out, abc, 4);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 9);

  uint16_t joined[12] = {'x', 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  WideAppendN(joined, abc, 2);
  EXPECT_EQ(joined[1], 'a');
  EXPECT_EQ(joined[2], 'b');
  EXPECT_EQ(joined[3], 9);
  // The limited append left no terminator after "xab", and WideAppend needs one to find where to
  // start.
  joined[3] = 0;
  WideAppend(joined, abc);
  EXPECT_EQ(Wide(joined), u"xababc");
}

TEST(StringHelpers, NarrowWideConversions) {
  uint16_t wide[8];
  NarrowToWide(wide, "A\xE9");
  EXPECT_EQ(wide[0], 0x0041);
  EXPECT_EQ(wide[1], 0xFFE9) << "bytes are sign-extended";
  EXPECT_EQ(wide[2], 0);

  // Narrowing keeps the low byte: 0x1241 becomes 0x41, 'A'.
  const uint16_t units[] = {0x1241, 0x00E9, 0};
  char narrow[8];
  WideToNarrow(narrow, units);
  EXPECT_EQ(std::string(narrow), "A\xE9");

  char buffer[16] = "ab";
  AppendWideToNarrow(buffer, units);
  EXPECT_EQ(std::string(buffer), "abA\xE9");
  AppendWideToNarrowN(buffer, units, 1);
  // The literal is split because \xE9A would be read as one longer hex escape.
  EXPECT_EQ(std::string(buffer), "abA\xE9"
                                 "A");

  uint16_t target[16] = {'z', 0};
  AppendNarrowToWide(target, "bc");
  EXPECT_EQ(Wide(target), u"zbc");

  char mode[4] = "w+";
  EXPECT_EQ(std::string(AppendBinaryMode(mode)), "w+b");
  char copy[8];
  EXPECT_EQ(std::string(NarrowCopy(copy, "hey")), "hey");
  EXPECT_EQ(NarrowLength("hey"), 3u);
  const uint16_t ab[] = {'a', 'b', 0};
  uint16_t wcopy[4];
  EXPECT_EQ(Wide(WideCopy(wcopy, ab)), u"ab");
}

}  // namespace
