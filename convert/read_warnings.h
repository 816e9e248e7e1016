// ReadWarnings: what a read that gave an image found degraded in the file, as the
// decoder tells it (ImageConverter::LastWarnings), beside its refusal (refusal.h): image
// data that ends early or cannot be decoded, images or frames left out, a channel the
// converter does not use. The one way a run learns that a conversion succeeded on
// damaged or partial input; the words of each kind are made here, so that every
// decoder says the same thing the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zad {

// One warning per thing degraded, in file order; empty when nothing was.
using ReadWarnings = std::vector<std::string>;

// What the rows that the data does not reach hold, as each decoder leaves them.
enum class MissingRows {
  Black,          // zero colour: 24-bit, 16-bit and grey frames
  Grey,           // a JPEG's blocks without data: mid-grey
  Transparent,    // zero alpha: frames with an alpha beside each pixel
  FirstColour,    // index 0: palette frames, shown in the table's first colour
};

// "the image data ends early: rows FIRST to LAST are black" (one row: "row N is ...");
// rows counted from the top, from 0.
std::string DataEndsEarlyWarning(uint32_t firstRow, uint32_t lastRow, MissingRows fill);
// "the image data cannot be decoded (the decoder reports "REPORTED"): rows FIRST to
// LAST are black": the decoding stopped there.
std::string UndecodableDataWarning(uint32_t firstRow, uint32_t lastRow, MissingRows fill,
                                   const std::string& reported);
// "the image data ends inside its last row or right after it": a cut that a decoder
// cannot place before or after the last pixel.
std::string LastRowCutWarning();
// "the image data ends early: MISSING of its HEIGHT interlaced rows are black", or with
// reported "the image data cannot be decoded (the decoder reports ...): ...".
std::string InterlacedRowsWarning(uint32_t missing, uint32_t height, MissingRows fill, const std::string& reported);
// "the image data ends early, in scan SCAN: rows FIRST to LAST lack that scan's data,
// and every row that of any later scan" (an image coded in several scans).
std::string ScanEndsEarlyWarning(int scan, uint32_t firstRow, uint32_t lastRow);
// "the file ends after scan SCAN, without the marker that ends an image: any later
// scans are missing".
std::string MissingScansWarning(int scan);
// "the image data is damaged from row FIRST on (the decoder reports "REPORTED")": the
// decoding went on over data it could not read rightly; with an unknown row (firstRow
// beyond the image) "the image data is damaged (...)".
std::string DamagedDataWarning(uint32_t firstRow, uint32_t height, const std::string& reported);
// "the alpha channel is not used: every pixel is converted as opaque".
std::string UnusedAlphaWarning();
// "3 later images are left out: only the first is converted" (what: "image", "frame").
std::string LaterImagesWarning(uint32_t count, const char* what);

// The warnings as one text, "; " between them; empty for none.
std::string JoinWarnings(const ReadWarnings& warnings);

}  // namespace zad
