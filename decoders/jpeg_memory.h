// The JPEG library's system memory module: heap allocation, a 40000-byte budget for the
// library's whole-image buffers, and file-backed stores for what does not fit.
//
// The library calls eight C functions (jpeg_get_small ... jpeg_mem_term) that this module
// defines; the shared library exports them so that the installed JPEG library, when it is
// loaded on our behalf, binds to them instead of its own memory module. Stores are files
// named "jpegmem" + counter + ".tmp" in the current directory; they stay behind. A store
// whose file cannot be created or used keeps its data in memory instead.
//
// A host that loaded the JPEG library globally before loading us has it bound to its own
// memory module already; that one keeps every buffer in memory: the same pixels, no files.
#pragma once

#include <cstddef>

namespace zad {

// The library's max_memory_to_use, returned by jpeg_mem_init.
constexpr long JpegMemoryBudget = 40000;

// Most bytes one store keeps in memory when its file cannot be used; beyond that the
// read fails through the library's error path instead of growing without bound.
constexpr size_t JpegStoreMemoryLimit = size_t{256} << 20;

// Restarts the store names at jpegmem1.tmp; every JPEG image read does this first.
void ResetJpegStoreCounter();

// Stores opened since the last reset (the number in the newest store's name).
int JpegStoreCounter();

// Stores opened since the last reset that hold their data in memory, because their file
// could not be created or stopped working.
int JpegStoresInMemory();

}  // namespace zad
