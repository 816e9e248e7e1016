// The SIMD levels whose row methods can run on this machine, so that a test checks each
// of them (the plain methods everywhere, SSE2 where the processor has it), and a name
// for messages.
#pragma once

#include <vector>

#include "convert/simd/simd_level.h"

namespace zadtest {

inline std::vector<zad::SimdLevel> RunnableSimdLevels() {
  std::vector<zad::SimdLevel> levels = {zad::SimdLevel::Plain};
  if (zad::Sse2Available()) levels.push_back(zad::SimdLevel::Sse2);
  return levels;
}

inline const char* SimdLevelName(zad::SimdLevel level) { return level == zad::SimdLevel::Sse2 ? "SSE2" : "plain"; }

}  // namespace zadtest
