// Narrow (8-bit) and wide (16-bit) terminated-string functions. They check nothing:
// the caller passes valid strings and destinations with room for the result.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zad {

char* NarrowCopy(char* destination, const char* source);
size_t NarrowLength(const char* text);
// Characters compare as signed 8-bit values, so 0x80..0xFF sort before 0x00..0x7F.
int NarrowCompare(const char* first, const char* second);
int NarrowCompareN(const char* first, const char* second, size_t n);
// Skips leading spaces, one optional sign, then decimal digits; wraps in 32 bits.
int32_t NarrowToInt(const char* text);
char* AppendBinaryMode(char* mode);

uint16_t* WideCopy(uint16_t* destination, const uint16_t* source);
// Copies at most n units; terminates only when the source ended before n units.
uint16_t* WideCopyN(uint16_t* destination, const uint16_t* source, size_t n);
uint16_t* WideAppend(uint16_t* destination, const uint16_t* source);
uint16_t* WideAppendN(uint16_t* destination, const uint16_t* source, size_t n);
size_t WideLength(const uint16_t* text);
// Units compare as unsigned 16-bit values.
int WideCompare(const uint16_t* first, const uint16_t* second);
int WideCompareN(const uint16_t* first, const uint16_t* second, size_t n);
// One optional sign at the very start (no space skipping), then decimal digits.
int32_t WideToInt(const uint16_t* text);
// Digits of value in radix (2..36), lower-case letters above 9; signed only in radix 10.
uint16_t* IntToWide(int32_t value, uint32_t radix, uint16_t* destination);
// Each byte becomes one unit by sign extension.
uint16_t* NarrowToWide(uint16_t* destination, const char* source);
// Each unit becomes its low byte.
char* WideToNarrow(char* destination, const uint16_t* source);
uint16_t* AppendNarrowToWide(uint16_t* destination, const char* source);
char* AppendWideToNarrow(char* destination, const uint16_t* source);
// Appends the low bytes of at most n units; always terminated.
char* AppendWideToNarrowN(char* destination, const uint16_t* source, size_t n);

}  // namespace zad
