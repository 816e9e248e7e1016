#include "prepare/dither_selection.h"

#include "convert/image_type.h"

namespace zad {
namespace {

constexpr const char* ModeNames[] = {"default", "fs", "none", "ordered", "auto"};

}  // namespace

const char* DitherModeName(DitherMode mode) {
  const int32_t code = static_cast<int32_t>(mode);
  return IsDitherMode(code) ? ModeNames[code] : "unknown";
}

bool DitherModeFromName(const std::string& name, DitherMode& mode) {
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

// The modes the mapping (prepare/colour_mapping.cpp, MapColours) carries out: error
// diffusion at full strength by the remap pass, the nearest colour by matching rows.
bool DitherModeAvailable(DitherMode mode) {
  return mode == DitherMode::Default || mode == DitherMode::Fs || mode == DitherMode::None;
}

bool DitherStrengthAvailable(const DitherChoice& choice) {
  // The nearest colour has no strength; the diffusion has the full one only.
  return choice.mode == DitherMode::None || choice.strength == FullDitherStrength;
}

std::string UnavailableDitherReason(const DitherChoice& choice) {
  if (!IsDitherMode(static_cast<int32_t>(choice.mode))) {
    return "unknown dither mode " + std::to_string(static_cast<int32_t>(choice.mode));
  }
  if (choice.strength < 0 || choice.strength > FullDitherStrength) {
    return "a dither strength of " + std::to_string(choice.strength) + "; it is a percentage from 0 to 100";
  }
  if (!DitherModeAvailable(choice.mode)) {
    return std::string("the dither ") + DitherModeName(choice.mode) + " is not available in this build";
  }
  if (!DitherStrengthAvailable(choice)) {
    return "a dither strength of " + std::to_string(choice.strength) + " is not available in this build";
  }
  return "";
}

}  // namespace zad
