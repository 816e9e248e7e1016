#include "decoders/jpeg_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "io/image_file.h"
#include "io/private_temporary_file.h"

// The library's own objects call these; they are linked into the same library and need
// not be visible beyond it (exports/zadsplash.map hides them in the shared library).
#if defined(_WIN32)
#define ZAD_JPEG_SYSTEM_API
#else
#define ZAD_JPEG_SYSTEM_API __attribute__((visibility("default")))
#endif

namespace zad {
namespace {

// One store of the library's memory manager: where a whole-image buffer that does not
// fit the budget keeps the rows that are not in its window.
struct JpegStore {
  ImageFile* file = nullptr;    // the store file, owned; none once the data is in memory
  std::vector<uint8_t> memory;  // the data when the file cannot be used
  long fileExtent = 0;          // bytes at the start of the file that hold written data
};

int storeCounter = 0;
int storesInMemory = 0;
uint64_t storeBytes = 0;

}  // namespace

void ResetJpegStoreCounter() {
  storeCounter = 0;
  storesInMemory = 0;
  storeBytes = 0;
}

int JpegStoreCounter() { return storeCounter; }

int JpegStoresInMemory() { return storesInMemory; }

uint64_t JpegStoreBytes() { return storeBytes; }

}  // namespace zad

extern "C" {

// The library's per-store record (its backing_store_info), which the library allocates
// inside each virtual array and hands to the store operations. The three operations come
// first; the system part that follows them begins with a pointer-sized field (a stdio
// stream in the library's reference modules), which this module uses for its own store.
// The record has further room after it (a 64-byte file name) that is left alone.
struct JpegStoreRecord;
using JpegStoreIo = void (*)(j_common_ptr cinfo, JpegStoreRecord* info, void* buffer, long fileOffset,
                             long byteCount);
using JpegStoreClose = void (*)(j_common_ptr cinfo, JpegStoreRecord* info);
struct JpegStoreRecord {
  JpegStoreIo readBackingStore;
  JpegStoreIo writeBackingStore;
  JpegStoreClose closeBackingStore;
  zad::JpegStore* store;
};
static_assert(offsetof(JpegStoreRecord, store) == 3 * sizeof(void (*)()),
              "the system part follows the three operations directly");
static_assert(sizeof(zad::JpegStore*) == sizeof(FILE*), "the store takes the place of the stream");

// The system memory interface of the installed library (its jmemsys.h, not installed with
// it). The sizes are size_t, also for jpeg_mem_available, where release 6b had long.
ZAD_JPEG_SYSTEM_API void* jpeg_get_small(j_common_ptr cinfo, size_t size);
ZAD_JPEG_SYSTEM_API void jpeg_free_small(j_common_ptr cinfo, void* object, size_t size);
ZAD_JPEG_SYSTEM_API void* jpeg_get_large(j_common_ptr cinfo, size_t size);
ZAD_JPEG_SYSTEM_API void jpeg_free_large(j_common_ptr cinfo, void* object, size_t size);
ZAD_JPEG_SYSTEM_API size_t jpeg_mem_available(j_common_ptr cinfo, size_t minBytesNeeded,
                                              size_t maxBytesNeeded, size_t alreadyAllocated);
ZAD_JPEG_SYSTEM_API void jpeg_open_backing_store(j_common_ptr cinfo, JpegStoreRecord* info,
                                                 long totalBytesNeeded);
ZAD_JPEG_SYSTEM_API long jpeg_mem_init(j_common_ptr cinfo);
ZAD_JPEG_SYSTEM_API void jpeg_mem_term(j_common_ptr cinfo);

}  // extern "C"

namespace {

using zad::JpegStore;

// How a transfer ended: done, or stopped by a store file that cannot be read back, or
// by memory that cannot be had (which the library then reports as such, never as a
// disk that was not used).
enum class Transferred { Done, FileUnreadable, NoMemory };

// Moves the data written so far from the store's file into memory and gives up the file
// (which closing removes).
Transferred MoveToMemory(JpegStore& store) {
  Transferred moved = Transferred::NoMemory;
  const size_t extent = static_cast<size_t>(store.fileExtent);
  if (extent <= zad::JpegStoreMemoryLimit) {
    try {
      store.memory.resize(extent);
      // The stream has no buffer: what a failed write did not put in the file is not
      // pending in it either, and the extent covers only what is there.
      const bool read = extent == 0 || (store.file->Seek(0, zad::SeekStart) &&
                                        store.file->Read(store.memory.data(), extent) == extent);
      moved = read ? Transferred::Done : Transferred::FileUnreadable;
    } catch (const std::bad_alloc&) {
      moved = Transferred::NoMemory;
    }
  }
  delete store.file;
  store.file = nullptr;
  ++zad::storesInMemory;
  return moved;
}

// One transfer between buffer and the store's file; false when the file failed.
bool FileTransfer(JpegStore& store, void* buffer, long offset, long count, bool writing) {
  if (offset > INT32_MAX || !store.file->Seek(static_cast<int32_t>(offset), zad::SeekStart)) {
    return false;
  }
  const size_t bytes = static_cast<size_t>(count);
  if (!writing) return store.file->Read(buffer, bytes) == bytes;
  // Unbuffered: bytes that the write reports have reached the file.
  if (store.file->Write(buffer, bytes) != bytes) return false;
  if (offset + count > store.fileExtent) store.fileExtent = offset + count;
  return true;
}

// One transfer between buffer and the store's memory.
Transferred MemoryTransfer(JpegStore& store, void* buffer, long offset, long count, bool writing) {
  const size_t begin = static_cast<size_t>(offset);
  const size_t bytes = static_cast<size_t>(count);
  if (begin > zad::JpegStoreMemoryLimit || bytes > zad::JpegStoreMemoryLimit - begin) return Transferred::NoMemory;
  auto* data = static_cast<uint8_t*>(buffer);
  if (writing) {
    if (store.memory.size() < begin + bytes) {
      try {
        store.memory.resize(begin + bytes);
      } catch (const std::bad_alloc&) {
        return Transferred::NoMemory;
      }
    }
    std::memcpy(store.memory.data() + begin, data, bytes);
    return Transferred::Done;
  }
  // The library reads back only what it wrote; anything else reads as zeros.
  const size_t held = begin < store.memory.size() ? std::min(bytes, store.memory.size() - begin) : 0;
  if (held > 0) std::memcpy(data, store.memory.data() + begin, held);
  std::memset(data + held, 0, bytes - held);
  return Transferred::Done;
}

Transferred Transfer(JpegStore& store, void* buffer, long offset, long count, bool writing) {
  if (offset < 0 || count < 0) return Transferred::FileUnreadable;
  if (count == 0) return Transferred::Done;
  if (store.file != nullptr) {
    if (FileTransfer(store, buffer, offset, count, writing)) return Transferred::Done;
    // A full disk or a failing file: the data so far moves to memory and stays there.
    const Transferred moved = MoveToMemory(store);
    if (moved != Transferred::Done) return moved;
  }
  return MemoryTransfer(store, buffer, offset, count, writing);
}

// Ends the read through the library's error exit when a transfer failed.
void FailUnless(j_common_ptr cinfo, Transferred transferred, J_MESSAGE_CODE fileFailure) {
  if (transferred == Transferred::NoMemory) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  if (transferred == Transferred::FileUnreadable) ERREXIT(cinfo, fileFailure);
}

extern "C" void ReadStore(j_common_ptr cinfo, JpegStoreRecord* info, void* buffer, long fileOffset,
                          long byteCount) {
  FailUnless(cinfo, Transfer(*info->store, buffer, fileOffset, byteCount, false), JERR_TFILE_READ);
}

extern "C" void WriteStore(j_common_ptr cinfo, JpegStoreRecord* info, void* buffer, long fileOffset,
                           long byteCount) {
  FailUnless(cinfo, Transfer(*info->store, buffer, fileOffset, byteCount, true), JERR_TFILE_WRITE);
}

extern "C" void CloseStore(j_common_ptr, JpegStoreRecord* info) {
  JpegStore* store = info->store;
  info->store = nullptr;
  if (store == nullptr) return;
  delete store->file;  // closing removes the file
  delete store;
}

}  // namespace

extern "C" {

void* jpeg_get_small(j_common_ptr, size_t size) { return std::malloc(size); }

void jpeg_free_small(j_common_ptr, void* object, size_t) { std::free(object); }

void* jpeg_get_large(j_common_ptr, size_t size) { return std::malloc(size); }

void jpeg_free_large(j_common_ptr, void* object, size_t) { std::free(object); }

// What is left of the budget; the library asks before placing its whole-image buffers and
// keeps in memory only a window of those that do not fit. The budget is the library's
// max_memory_to_use, which jpeg_mem_init set to JpegMemoryBudget.
size_t jpeg_mem_available(j_common_ptr cinfo, size_t, size_t, size_t alreadyAllocated) {
  const long budget = cinfo->mem->max_memory_to_use;
  if (budget <= 0 || static_cast<size_t>(budget) <= alreadyAllocated) return 0;
  return static_cast<size_t>(budget) - alreadyAllocated;
}

void jpeg_open_backing_store(j_common_ptr cinfo, JpegStoreRecord* info, long totalBytesNeeded) {
  JpegStore* store = new (std::nothrow) JpegStore;
  if (store == nullptr) {
    ERREXIT(cinfo, JERR_OUT_OF_MEMORY);  // does not return
    return;
  }
  ++zad::storeCounter;
  if (totalBytesNeeded > 0) zad::storeBytes += static_cast<uint64_t>(totalBytesNeeded);
  store->file = new (std::nothrow) zad::ImageFile;
  if (store->file == nullptr ||
      !store->file->Adopt(zad::CreatePrivateTemporaryFile(), zad::ModeWriteUpdate | zad::ModeBinary)) {
    // No temporary folder that takes a new file: the store keeps its data in memory.
    delete store->file;
    store->file = nullptr;
    ++zad::storesInMemory;
  }
  info->store = store;
  info->readBackingStore = ReadStore;
  info->writeBackingStore = WriteStore;
  info->closeBackingStore = CloseStore;
}

long jpeg_mem_init(j_common_ptr) { return zad::JpegMemoryBudget; }

void jpeg_mem_term(j_common_ptr) {}

}  // extern "C"
