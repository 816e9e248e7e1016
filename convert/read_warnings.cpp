/*
 * Builds the sentences that tell a user what was degraded in an image that was still converted.
 * Each public function returns one finished clause without a closing full stop, so that
 * JoinWarnings can string several together. The helpers in the unnamed namespace supply the shared
 * parts: the fill's wording, the row range with its verb, and the decoder's own message in
 * brackets. Nothing here keeps state, so the calls may come in any order.
 */
#include "convert/read_warnings.h"

namespace zad {
namespace {

const char* FillWords(MissingRows fill) {
  switch (fill) {
    case MissingRows::Black: return "black";
    case MissingRows::Grey: return "grey";
    case MissingRows::Transparent: return "transparent";
    case MissingRows::FirstColour: return "the first colour of its palette";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new enumerator has no words.
  return "";
}

std::string RowsAre(uint32_t firstRow, uint32_t lastRow, MissingRows fill) {
  // Both bounds are inclusive: 5 and 5 give "row 5 is ", 5 and 9 give "rows 5 to 9 are ".
  const std::string rows = firstRow == lastRow ? "row " + std::to_string(firstRow) + " is "
                                               : "rows " + std::to_string(firstRow) + " to " +
                                                     std::to_string(lastRow) + " are ";
  return rows + FillWords(fill);
}

// The leading space belongs to the bracketed text, so an empty report leaves no stray gap in the
// sentence around it.
std::string Reported(const std::string& reported) {
  return reported.empty() ? "" : " (the decoder reports \"" + reported + "\")";
}

}  // namespace

std::string DataEndsEarlyWarning(uint32_t firstRow, uint32_t lastRow, MissingRows fill) {
  return "the image data ends early: " + RowsAre(firstRow, lastRow, fill);
}

std::string UndecodableDataWarning(uint32_t firstRow, uint32_t lastRow, MissingRows fill,
                                   const std::string& reported) {
  return "the image data cannot be decoded" + Reported(reported) + ": " + RowsAre(firstRow, lastRow, fill);
}

std::string LastRowCutWarning() { return "the image data ends inside its last row or right after it"; }

std::string InterlacedRowsWarning(uint32_t missing, uint32_t height, MissingRows fill, const std::string& reported) {
  // An empty report selects the "ends early" wording, so a decoder that failed without a message
  // reads as a short file.
  const std::string cause = reported.empty() ? "the image data ends early" : "the image data cannot be decoded" + Reported(reported);
  return cause + ": " + std::to_string(missing) + " of its " + std::to_string(height) + " interlaced rows are " +
         FillWords(fill);
}

std::string ScanEndsEarlyWarning(int scan, uint32_t firstRow, uint32_t lastRow) {
  const std::string rows = firstRow == lastRow ? "row " + std::to_string(firstRow) + " lacks"
                                               : "rows " + std::to_string(firstRow) + " to " +
                                                     std::to_string(lastRow) + " lack";
  return "the image data ends early, in scan " + std::to_string(scan) + ": " + rows +
         " that scan's data, and every row that of any later scan";
}

std::string MissingScansWarning(int scan) {
  return "the file ends after scan " + std::to_string(scan) +
         ", without the marker that ends an image: any later scans are missing";
}

std::string DamagedDataWarning(uint32_t firstRow, uint32_t height, const std::string& reported) {
  // A firstRow equal to height already counts as unknown: with height 100, 99 is named and 100 is
  // not.
  const std::string from = firstRow < height ? " from row " + std::to_string(firstRow) + " on" : "";
  return "the image data is damaged" + from + Reported(reported);
}

std::string UnusedAlphaWarning() { return "its alpha channel is not used: every pixel is converted as opaque"; }

std::string LaterImagesWarning(uint32_t count, const char* what) {
  // The explicit std::string is needed because two character pointers cannot be added.
  const std::string counted = count == 1 ? std::string("1 later ") + what + " is"
                                         : std::to_string(count) + " later " + what + "s are";
  return counted + " left out: only the first is converted";
}

std::string JoinWarnings(const ReadWarnings& warnings) {
  std::string text;
  for (const std::string& warning : warnings) {
    if (!text.empty()) text += "; ";
    text += warning;
  }
  return text;
}

}  // namespace zad
