// The JPEG library's system memory module: heap allocation, a 40000-byte budget for the
// library's whole-image buffers, and file-backed stores for what does not fit.
//
// The library calls eight C functions (jpeg_get_small ... jpeg_mem_term) that this module
// defines. On Linux the library is our own copy, built without a memory module of its own
// (scripts/build-private-jpeg.sh) and hidden inside the shared library, so that a host's
// own use of the system JPEG library keeps that library's memory module; the Windows DLL
// links the static library likewise. Each store is a private temporary file
// (io/private_temporary_file.h): a new file in the system's temporary folder that no
// other process or conversion can open, removed when the library releases the image's
// memory, however the read ended. A store whose file cannot be created or used keeps its
// data in memory instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zad {

// The library's max_memory_to_use, returned by jpeg_mem_init.
constexpr long JpegMemoryBudget = 40000;

// Most bytes one store keeps in memory when its file cannot be used: as much as the
// stores of an image may need together (JpegMaxStoreBytes, which the decoder checks
// before any store is opened), so that every image within that bound converts in
// memory too, or fails for memory. Beyond it the read fails through the library's
// error path instead of growing without bound.
constexpr size_t JpegStoreMemoryLimit = size_t{1} << 30;

// Restarts the counts below; every JPEG image read does this first.
void ResetJpegStoreCounter();

// Stores opened since the last reset.
int JpegStoreCounter();

// Bytes that the stores opened since the last reset were asked to hold: the whole-image
// buffers that did not fit the budget, as the library sized them.
uint64_t JpegStoreBytes();

// Stores opened since the last reset that hold their data in memory, because their file
// could not be created or stopped working.
int JpegStoresInMemory();

}  // namespace zad
