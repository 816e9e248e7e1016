// Which dither a conversion uses: the names of the modes, the library's rule for the
// image type, and the one place that says which modes and strengths this build maps
// colours with.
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

// Whether this build maps colours with the mode (Default always), and with the choice's
// strength; the words of the refusal otherwise ("ordered dithering is not available
// in this build"), empty when it does.
bool DitherModeAvailable(DitherMode mode);
bool DitherStrengthAvailable(const DitherChoice& choice);
std::string UnavailableDitherReason(const DitherChoice& choice);

}  // namespace zad
