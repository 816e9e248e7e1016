// The SSE2 row methods, each the twin of a plain one that gives the same bytes: grid
// matching and dithering (plain: convert/grid_rows.h), YCbCr to RGB (decoders/
// jpeg_converter.cpp), the run scans of the byte-row encoding (convert/
// run_length_encoding.cpp) and the digits of Intel HEX records (exports/
// output_writers.cpp). Only ChosenSimdLevel decides whether they run.
//
// They are built on every x86 processor family, in a 32-bit build too: each function
// carries SSE2 as its own target, so that nothing else in the library is compiled for
// SSE2 and a processor without it never meets an SSE2 instruction.
#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || ((defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__))
#define ZADSPLASH_SSE2_KERNELS 1
#else
#define ZADSPLASH_SSE2_KERNELS 0
#endif

// ZADSPLASH_SSE2_TARGET marks every function with SSE2 code; ZADSPLASH_SSE2_ENTRY the
// methods below, which also align the stack to 16 bytes on entry, since a 32-bit
// Windows caller (a thread's start, a host program) only keeps it to 4 and vectors
// spilled to the stack need 16.
#if ZADSPLASH_SSE2_KERNELS && defined(__GNUC__) && !defined(__SSE2__)
#define ZADSPLASH_SSE2_TARGET __attribute__((target("sse2")))
#define ZADSPLASH_SSE2_ENTRY __attribute__((target("sse2"), force_align_arg_pointer))
#elif ZADSPLASH_SSE2_KERNELS && defined(__GNUC__) && defined(__i386__)
#define ZADSPLASH_SSE2_TARGET
#define ZADSPLASH_SSE2_ENTRY __attribute__((force_align_arg_pointer))
#else
#define ZADSPLASH_SSE2_TARGET
#define ZADSPLASH_SSE2_ENTRY
#endif

#if ZADSPLASH_SSE2_KERNELS
namespace zad {

class ColourMapper;
class NearestColourGrid;

namespace sse2 {

// MatchRgbRowMethod and DitherGridRowMethod (convert/grid_rows.h).
void MatchRgbRow(const uint8_t* source, uint8_t* target, uint32_t count, const NearestColourGrid& grid);
uint32_t DitherGridRow(ColourMapper& mapper, uint32_t width, bool leftToRight, const uint32_t* packed,
                       int16_t* current, int16_t* next, uint8_t* target, const NearestColourGrid& grid);

// Converts the leading whole groups of eight YCbCr pixels of a row to RGB in place and
// gives the number of pixels converted; the caller converts the rest.
uint32_t YCbCrEightsToRgb(uint8_t* row, uint32_t width);

// The byte-row encoding's two scans, sixteen bytes at a time, up to where sixteen no
// longer fit: the first position from j on where three equal bytes start, if one lies
// within the bytes scanned, else the position where the scan stopped; and how far the
// run of row[j] goes from run on (below limit), or where the scan stopped.
uint32_t ScanForRepeat(const uint8_t* row, uint32_t j, uint32_t count);
uint32_t ScanRun(const uint8_t* row, uint32_t j, uint32_t run, uint32_t limit);

// 16 bytes as 32 lowercase hexadecimal digits at p; gives the sum of the bytes.
uint32_t PutSixteenHexPairs(char* p, const uint8_t* bytes);

}  // namespace sse2
}  // namespace zad
#endif
