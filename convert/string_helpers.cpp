/*
 * Measures, compares, copies, appends and converts zero-terminated strings of 8-bit and 16-bit
 * units. Functions of both widths share templates for length, comparison and digit parsing, with a
 * key type deciding whether units order as signed or unsigned. Appending scans for the
 * destination's terminator and writes from there, so the destination must already hold a
 * terminated string. No state is kept between calls.
 */
#include "convert/string_helpers.h"

namespace zad {
namespace {

template <typename Unit>
size_t Length(const Unit* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Compares at most limit units, each converted to Key before the comparison.
template <typename Key, typename Unit>
int Compare(const Unit* first, const Unit* second, size_t limit) {
  for (size_t i = 0; i < limit; ++i) {
    // A string that ends first sorts first, whatever the sign of the other's unit.
    if (first[i] == 0 || second[i] == 0) return (first[i] != 0) - (second[i] != 0);
    // Key fixes the order whatever the signedness of char: byte 0xE9 is -23 as signed char and
    // sorts before 'A' (65), while the unit 0x00E9 stays 233 as uint16_t and sorts after it.
    const int a = static_cast<Key>(first[i]);
    const int b = static_cast<Key>(second[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

template <typename Unit>
int32_t DigitsToInt(const Unit* text) {
  bool negative = false;
  if (*text == '+' || *text == '-') negative = (*text++ == '-');
  uint32_t value = 0;  // unsigned, so that overflow wraps instead of being undefined
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<uint32_t>(*text - '0');
  // Negating while unsigned keeps the lowest value exact: "-2147483648" gathers 0x80000000, whose
  // negation is itself. Text without digits gives 0.
  return static_cast<int32_t>(negative ? 0u - value : value);
}

template <typename Unit>
Unit* CopyN(Unit* destination, const Unit* source, size_t n) {
  size_t i = 0;
  for (; i < n && source[i] != 0; ++i) destination[i] = source[i];
  // Writes a single terminator and no padding: "ab" with n = 5 touches three units.
  if (i < n) destination[i] = 0;
  return destination;
}

}  // namespace

char* NarrowCopy(char* destination, const char* source) {
  size_t i = 0;
  do {
    destination[i] = source[i];
  } while (source[i++] != 0);
  return destination;
}

size_t NarrowLength(const char* text) { return Length(text); }

int NarrowCompare(const char* first, const char* second) {
  return Compare<signed char>(first, second, SIZE_MAX);
}

int NarrowCompareN(const char* first, const char* second, size_t n) {
  return Compare<signed char>(first, second, n);
}

int32_t NarrowToInt(const char* text) {
  while (*text == ' ') ++text;
  return DigitsToInt(text);
}

char* AppendBinaryMode(char* mode) {
  char* end = mode + NarrowLength(mode);
  // Overwrites the old terminator, so "r" becomes "rb" and the buffer needs room for one more
  // character.
  end[0] = 'b';
  end[1] = 0;
  return mode;
}

uint16_t* WideCopy(uint16_t* destination, const uint16_t* source) {
  size_t i = 0;
  do {
    destination[i] = source[i];
  } while (source[i++] != 0);
  return destination;
}

uint16_t* WideCopyN(uint16_t* destination, const uint16_t* source, size_t n) {
  return CopyN(destination, source, n);
}

uint16_t* WideAppend(uint16_t* destination, const uint16_t* source) {
  WideCopy(destination + WideLength(destination), source);
  return destination;
}

uint16_t* WideAppendN(uint16_t* destination, const uint16_t* source, size_t n) {
  CopyN(destination + WideLength(destination), source, n);
  return destination;
}

size_t WideLength(const uint16_t* text) { return Length(text); }

int WideCompare(const uint16_t* first, const uint16_t* second) {
  return Compare<uint16_t>(first, second, SIZE_MAX);
}

int WideCompareN(const uint16_t* first, const uint16_t* second, size_t n) {
  return Compare<uint16_t>(first, second, n);
}

int32_t WideToInt(const uint16_t* text) { return DigitsToInt(text); }

uint16_t* IntToWide(int32_t value, uint32_t radix, uint16_t* destination) {
  const bool negative = radix == 10 && value < 0;
  // Unsigned negation also covers INT32_MIN, giving 2147483648. In other radixes the bit pattern
  // is used, so -1 in radix 16 gives "ffffffff".
  uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  size_t n = 0;
  // Runs at least once, so 0 gives "0" and n - 1 below cannot wrap.
  do {
    const uint32_t digit = magnitude % radix;
    // 0x57 is 'a' - 10, so digit 10 gives 0x61, 'a'.
    destination[n++] = static_cast<uint16_t>(digit <= 9 ? 0x30 + digit : 0x57 + digit);
    magnitude /= radix;
  } while (magnitude != 0);
  // Digits come out lowest first, so the sign goes last and the reversal puts it in front: -42 is
  // built as "24-".
  if (negative) destination[n++] = '-';
  destination[n] = 0;
  for (size_t i = 0, j = n - 1; i < j; ++i, --j) {
    const uint16_t unit = destination[i];
    destination[i] = destination[j];
    destination[j] = unit;
  }
  return destination;
}

uint16_t* NarrowToWide(uint16_t* destination, const char* source) {
  size_t i = 0;
  for (; source[i] != 0; ++i) {
    // The signed char step forces sign extension even where char is unsigned: 0xE9 becomes 0xFFE9.
    destination[i] = static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(source[i])));
  }
  destination[i] = 0;
  return destination;
}

char* WideToNarrow(char* destination, const uint16_t* source) {
  size_t i = 0;
  for (; source[i] != 0; ++i) destination[i] = static_cast<char>(source[i] & 0xFF);
  destination[i] = 0;
  return destination;
}

uint16_t* AppendNarrowToWide(uint16_t* destination, const char* source) {
  NarrowToWide(destination + WideLength(destination), source);
  return destination;
}

char* AppendWideToNarrow(char* destination, const uint16_t* source) {
  WideToNarrow(destination + NarrowLength(destination), source);
  return destination;
}

char* AppendWideToNarrowN(char* destination, const uint16_t* source, size_t n) {
  char* end = destination + NarrowLength(destination);
  size_t i = 0;
  for (; i < n && source[i] != 0; ++i) end[i] = static_cast<char>(source[i] & 0xFF);
  // i is at most n here, so the terminator needs room for one unit beyond the n appended.
  end[i] = 0;
  return destination;
}

}  // namespace zad
