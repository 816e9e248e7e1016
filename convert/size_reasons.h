// The words for an image refused for its size, shared by the decoders that judge their
// headers and the run's own reading of a refused header.
#pragma once

#include <cstdint>
#include <string>

namespace zad {

// The reason an image of more than MaxImagePixels is refused, in words ("unsupported:
// W x H pixels; ..."); it fits an error text.
std::string TooManyPixelsReason(uint64_t width, uint64_t height);
// The reason an image wider or higher than MaxFrameDimension is refused ("unsupported:
// W x H pixels; ..."); it fits an error text.
std::string TooLargeDimensionsReason(uint64_t width, uint64_t height);

// "unsupported: W x H pixels; ..." or "damaged: ..." when the dimensions do not make a
// splash bitmap; empty when they do.
std::string DimensionReason(int64_t width, int64_t height);

}  // namespace zad
