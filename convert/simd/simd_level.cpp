#include "convert/simd/simd_level.h"

#include <cstdlib>
#include <cstring>

#include "convert/simd/sse2_kernels.h"

#if ZADSPLASH_SSE2_KERNELS && !defined(__SSE2__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace zad {
namespace {

bool ProcessorHasSse2() {
#if !ZADSPLASH_SSE2_KERNELS
  return false;
#elif defined(__SSE2__) || defined(_M_X64)
  return true;  // the whole build already requires it (x86-64): nothing to ask
#elif defined(__GNUC__)
  // Feature flags of leaf 1: SSE2 is bit 26 of EDX.
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
#else
  return false;
#endif
}

}  // namespace

bool Sse2Available() { return ProcessorHasSse2(); }

SimdLevel ChosenSimdLevel() {
  const char* setting = std::getenv("ZADSPLASH_SIMD");
  if (setting != nullptr && std::strcmp(setting, "plain") == 0) return SimdLevel::Plain;
  return ProcessorHasSse2() ? SimdLevel::Sse2 : SimdLevel::Plain;
}

}  // namespace zad
