// Deterministic test images for the benchmarks and the comparison script: content that
// behaves like a photograph (smooth shading, texture, sensor noise, hard edges), a pure
// gradient, and line art (flat areas and thin lines). The same content at any size, so
// that costs at two sizes compare pixel for pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zadbench {

enum class Content { Photographic, Gradient, LineArt };

// Parses "photographic", "gradient" or "lineart"; false for anything else.
bool ParseContent(const std::string& name, Content& content);

// Rows top first, red, green, blue (and alpha, when asked for) per pixel, no padding.
// The alpha channel is opaque except for a fading band and a transparent hole.
std::vector<uint8_t> SyntheticImage(Content content, uint32_t width, uint32_t height, bool alpha = false);

}  // namespace zadbench
