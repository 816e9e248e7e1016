/*
 * Turns the text of size and colour options into numbers. Both parsers build their result in a
 * local and write the caller's variable only once the whole text has passed, so a false return
 * leaves the earlier value as it was.
 */
#include "cli/preparation_arguments.h"

namespace zad::cli {
namespace {

constexpr uint32_t MaxSide = 65535;
constexpr uint64_t MaxPixels = uint64_t{1} << 30;

bool ParseSide(const std::string& text, uint32_t& side) {
  // At most five digits keep std::stoul far from overflow, and the digit test refuses the signs
  // and leading spaces that stoul would accept.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  side = static_cast<uint32_t>(std::stoul(text));
  return side >= 1 && side <= MaxSide;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseImageSize(const std::string& text, ImageSize& size) {
  // Splits at the first x, so in "10x20x30" the height's text is "20x30", which fails the digit
  // test.
  const size_t by = text.find_first_of("xX");
  if (by == std::string::npos) return false;
  ImageSize parsed;
  if (!ParseSide(text.substr(0, by), parsed.width) || !ParseSide(text.substr(by + 1), parsed.height)) return false;
  // 32768 x 32768 is exactly 2^30 and passes; 40000 x 30000 is 1200000000 and is refused, though
  // each side is in range.
  if (uint64_t{parsed.width} * parsed.height > MaxPixels) return false;
  size = parsed;
  return true;
}

bool ParseColour(const std::string& text, uint32_t& rgb) {
  const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (digits.size() != 6) return false;
  uint32_t value = 0;
  for (const char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  rgb = value;
  return true;
}

}  // namespace zad::cli
