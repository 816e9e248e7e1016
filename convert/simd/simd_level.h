// The one place that decides which vector code runs: the processor is asked once, when a
// conversion starts (or an output is written), and the answer chooses the row methods
// that are installed; no row asks again. The plain methods give the same bytes as the
// vector ones, everywhere.
#pragma once

namespace zad {

enum class SimdLevel {
  Plain,  // portable code only
  Sse2,   // the SSE2 row methods of convert/simd
};

// The level for a conversion starting now: SSE2 when this build holds the SSE2 methods
// and the processor runs them (every x86-64 processor does; a 32-bit build asks the
// processor), unless the environment variable ZADSPLASH_SIMD is "plain", which keeps
// every conversion on the plain methods (for comparing the two, and for a machine
// where the vector code is suspected).
SimdLevel ChosenSimdLevel();

// Whether the SSE2 methods can run here at all (built in, and the processor has SSE2),
// whatever the environment says; tests run both levels where this holds.
bool Sse2Available();

}  // namespace zad
