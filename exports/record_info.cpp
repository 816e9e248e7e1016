#include "exports/record_info.h"

#include "exports/output_writers.h"

namespace zad {
namespace {

// Zero-initialised per thread: no record until the thread's first conversion.
thread_local ZadSplashRecordInfo threadRecord;
thread_local bool threadHasRecord = false;
thread_local DitherChoice threadDither;

}  // namespace

ZadSplashRecordInfo RecordInfoOf(int32_t outputKind, const WrittenBitmap& written) {
  ZadSplashRecordInfo info = {};
  info.outputKind = outputKind;
  info.flags = written.flags;
  info.bitsPerPixel = written.bitsPerPixel;
  info.width = written.width;
  info.height = written.height;
  info.encodedBytes = written.dataSize;
  const uint64_t payloadBytes = uint64_t{BitmapHeaderBytes} + written.dataSize;
  info.recordBytes = static_cast<unsigned long>(payloadBytes);
  if (outputKind == OutputHex) {
    // The data records cover the addresses from the load address up without gaps.
    info.hexRecords = static_cast<unsigned long>(HexRecordCount(payloadBytes) + 1);
    info.hexFirstAddress = HexLoadAddress;
    info.hexLastAddress = static_cast<unsigned long>(HexLoadAddress + 16 * HexDataRecordCount(payloadBytes) - 1);
  }
  return info;
}

void KeepThreadRecord(const ZadSplashRecordInfo* info) {
  threadHasRecord = info != nullptr;
  if (info != nullptr) threadRecord = *info;
}

bool ThreadRecord(ZadSplashRecordInfo& info) {
  if (!threadHasRecord) return false;
  info = threadRecord;
  return true;
}

void KeepThreadDither(const DitherChoice* dither) {
  // Kept with the record: both belong to the thread's last conversion that wrote one.
  if (dither != nullptr) threadDither = *dither;
}

bool ThreadDither(DitherChoice& dither) {
  if (!threadHasRecord) return false;
  dither = threadDither;
  return true;
}

}  // namespace zad
