// The figures of a written record as ZadSplashLastRecord hands them to a host (and the
// command line describes them), with the dither it was made with (ZadSplashLastDither),
// and the copy that each thread keeps of its own last conversion's, as it keeps its
// reason (thread_reason.h).
#pragma once

#include <cstdint>

#include "convert/dither_mode.h"
#include "exports/bitmap_writing.h"
#include "zadsplash.h"

namespace zad {

// What a conversion into outputKind that wrote written reports: the header's fields,
// the encoded and the record's size, and for an Intel HEX image its records (the
// end-of-file record included) and the addresses its data records fill.
ZadSplashRecordInfo RecordInfoOf(int32_t outputKind, const WrittenBitmap& written);

// Keeps info as this thread's last record; null after a conversion that failed. Called
// at the end of each conversion, while the call still holds the settings.
void KeepThreadRecord(const ZadSplashRecordInfo* info);

// This thread's last record, when its last conversion wrote one.
bool ThreadRecord(ZadSplashRecordInfo& info);

// The same for the dither that conversion used (ZadSplashLastDither): mode and strength
// as the header's DitherFs and so on.
void KeepThreadDither(const DitherChoice* dither);
bool ThreadDither(DitherChoice& dither);

}  // namespace zad
