/*
 * Reads the bitmaps back out of written C sources and declares them in one header.
 * ReadDeclaredBitmaps appends to the caller's list, so calls for several sources can build up one
 * list, which WriteBitmapHeader then takes whole. That function settles name clashes and builds
 * the full text before it opens the output, so a clash leaves the path untouched.
 */
#include "cli/bitmap_header.h"

#include <map>

#include "cli/symbol_names.h"
#include "exports/failure_reason.h"
#include "exports/output_stream.h"
#include "exports/output_writers.h"
#include "readers/source_reader.h"
#include "readers/splash_file.h"

namespace zad::cli {

bool ReadDeclaredBitmaps(const std::string& path, const std::string& shownName, std::vector<DeclaredBitmap>& bitmaps,
                         std::string& error) {
  std::string text;
  std::vector<readers::SourceRun> runs;
  // Both steps finish before the loop appends, so a source that fails to read adds nothing to the
  // list.
  if (!readers::ReadWholeFile(path, text, error) || !readers::ReadSourceRuns(text, runs, error)) return false;
  for (const readers::SourceRun& run : runs) {
    bitmaps.push_back(DeclaredBitmap{run.name, static_cast<uint32_t>(run.record.data.size()), shownName});
  }
  return true;
}

std::string BitmapHeaderText(const std::string& path, const std::vector<DeclaredBitmap>& bitmaps) {
  const std::string guard = IncludeGuardFor(path);
  std::string text =
      "/* The bitmaps that zadsplash wrote as C source. Include this header after the\r\n"
      "   device's definitions of ROMDATA, PEGUBYTE and ZadBitmap. */\r\n"
      "#ifndef " + guard + "\r\n#define " + guard + "\r\n";
  for (const DeclaredBitmap& bitmap : bitmaps) {
    // A prefix Logo with 1200 data bytes gives "extern ROMDATA PEGUBYTE Logo_BitmapData[1200];",
    // then the declaration of Logo_Bitmap.
    text += "\r\nextern ROMDATA PEGUBYTE " + bitmap.prefix + SymbolArraySuffix + "[" + std::to_string(bitmap.dataBytes) +
            "];\r\nextern ZadBitmap " + bitmap.prefix + SymbolBitmapSuffix + ";\r\n";
  }
  return text + "\r\n#endif /* " + guard + " */\r\n";
}

bool WriteBitmapHeader(const std::string& path, const std::vector<DeclaredBitmap>& bitmaps, std::string& error) {
  std::map<std::string, const DeclaredBitmap*> seen;
  for (const DeclaredBitmap& bitmap : bitmaps) {
    // When the prefix is already present, emplace inserts nothing and returns the earlier entry,
    // which lets the message name both files. The pointers stay valid because bitmaps is not
    // changed during the call.
    const auto [earlier, first] = seen.emplace(bitmap.prefix, &bitmap);
    if (first) continue;
    error = "not written: " + earlier->second->file + " and " + bitmap.file + " both define " + bitmap.prefix +
            SymbolBitmapSuffix + ", which one header cannot declare twice";
    return false;
  }
  const std::string text = BitmapHeaderText(path, bitmaps);
  OutputStream out;
  if (!out.Open(path.c_str(), OutputStream::ReplaceBinary)) {
    error = IsFullDiskError(out.LastErrno()) ? IncompleteOutputReason(out.LastErrno()) : UnopenableOutputReason(path);
    return false;
  }
  // Success needs Close as well as Write: an error that shows only on closing is reported as
  // incomplete output too.
  if (out.Write(text.data(), text.size()) && out.Close()) return true;
  error = IncompleteOutputReason(out.LastErrno());
  return false;
}

}  // namespace zad::cli
