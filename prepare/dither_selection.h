// Which dither a conversion uses: the names of the modes, the library's rule for the
// image type, and what makes a choice unusable.
#pragma once

#include <cstdint>
#include <string>

#include "convert/dither_mode.h"

namespace zad {

// "default", "fs", "none", "ordered", "auto".
const char* DitherModeName(DitherMode mode);
// The mode of a name of DitherModeName; false for any other name.
bool DitherModeFromName(const std::string& name, DitherMode& mode);

// The mode that Default comes to for an image type: the nearest colour for JPEG, error
// diffusion for every other type. Any other mode is itself.
DitherMode ResolvedDither(DitherMode mode, int32_t imageType);

// The words of a refusal of the choice (an unknown mode, a strength outside 0 to 100);
// empty when it is usable.
std::string UnusableDitherReason(const DitherChoice& choice);

}  // namespace zad
