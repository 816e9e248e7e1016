// The device's fixed system palette: 248 red-green-blue entries that every converted
// bitmap indexes. Index 255, beyond the table, marks a transparent pixel.
#pragma once

#include <cstdint>

namespace zad {

constexpr int SystemPaletteCount = 248;
constexpr uint8_t TransparentIndex = 255;

// 248 entries of three bytes: red, green, blue.
extern const uint8_t SystemPalette[SystemPaletteCount * 3];

}  // namespace zad
