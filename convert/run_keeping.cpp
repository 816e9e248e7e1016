#include "convert/run_keeping.h"

namespace zad {
namespace {

// Where both controls stand at the middle strength: 7/8 of each error diffused, runs
// kept within 5/8 of the entries' distance.
constexpr int32_t MiddleStrength = 50;
constexpr int32_t MiddleShare = 224;
constexpr int32_t MiddleTolerance = 160;

// part / whole of span, rounded to the nearest.
int32_t Scaled(int32_t span, int32_t part, int32_t whole) { return (span * part + whole / 2) / whole; }

}  // namespace

RunKeeping RunKeeping::ForStrength(int32_t strength) {
  RunKeeping keeping;
  if (strength <= MiddleStrength) {
    keeping.share = Scaled(MiddleShare, strength, MiddleStrength);
    keeping.tolerance = Scaled(MiddleTolerance, strength, MiddleStrength);
  } else {
    const int32_t above = strength - MiddleStrength, span = 100 - MiddleStrength;
    keeping.share = MiddleShare + Scaled(Unit - MiddleShare, above, span);
    keeping.tolerance = Scaled(MiddleTolerance, span - above, span);
  }
  return keeping;
}

}  // namespace zad
