/*
 * Translates dither modes to and from their names, settles Default by image type and words the
 * refusal of an unusable choice.
 */
#include "prepare/dither_selection.h"

#include "convert/image_type.h"

namespace zad {
namespace {

// Indexed by the numeric value of DitherMode, so the order must follow the enum and every code
// that IsDitherMode accepts needs an entry.
constexpr const char* ModeNames[] = {"default", "fs", "none", "ordered", "auto"};

}  // namespace

const char* DitherModeName(DitherMode mode) {
  const int32_t code = static_cast<int32_t>(mode);
  return IsDitherMode(code) ? ModeNames[code] : "unknown";
}

bool DitherModeFromName(const std::string& name, DitherMode& mode) {
  // Stops at the first code that is no mode, which relies on the codes running from 0 without
  // gaps.
  for (int32_t code = 0; IsDitherMode(code); ++code) {
    if (name == ModeNames[code]) {
      mode = static_cast<DitherMode>(code);
      return true;
    }
  }
  return false;
}

DitherMode ResolvedDither(DitherMode mode, int32_t imageType) {
  if (mode != DitherMode::Default) return mode;
  return imageType == ImageJpeg ? DitherMode::None : DitherMode::Fs;
}

std::string UnusableDitherReason(const DitherChoice& choice) {
  if (!IsDitherMode(static_cast<int32_t>(choice.mode))) {
    return "unknown dither mode " + std::to_string(static_cast<int32_t>(choice.mode));
  }
  if (choice.strength < 0 || choice.strength > FullDitherStrength) {
    return "a dither strength of " + std::to_string(choice.strength) + "; it is a percentage from 0 to 100";
  }
  return "";
}

}  // namespace zad
