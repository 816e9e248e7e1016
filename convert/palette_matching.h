// Nearest-colour matching against a target palette. The colour mapper's MatchColour,
// ConvertRow and DitherRow (serpentine error diffusion) are built on it.
#pragma once

#include <cstdint>

namespace zad {

// Most entries a palette index can name.
constexpr int32_t MaxPaletteEntries = 256;

// The first of the count entries (red, green, blue bytes) at the least squared
// distance from the colour; the search stops at the first exact match. Any faster
// matcher must answer exactly this for every palette and colour.
uint8_t NearestPaletteIndex(const uint8_t* palette, int32_t count, int32_t red, int32_t green,
                            int32_t blue);

}  // namespace zad
