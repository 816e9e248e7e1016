// C identifiers that the command line makes from file names: the names' prefix of each
// bitmap of a batch converted to C source, and a header's include guard.
#pragma once

#include <string>

namespace zad::cli {

// The prefix of a bitmap's names (PREFIX_BitmapData, PREFIX_Bitmap) made from a file
// name without its extension ("boot-logo" -> "boot_logo"): every character that is not
// an ASCII letter, digit or '_' becomes '_'; a name that does not begin with a letter
// (a digit, '_', which begins the names C reserves at file scope, or nothing) gets
// "bitmap_" before it; the whole is cut to the longest prefix the writer takes. It
// passes IsSymbolPrefix.
std::string SymbolPrefixFromName(const std::string& name);

// The include guard of a header at path: its file name's identifier as above, in
// upper case, and "_H" ("include/boot_logos.h" -> "BOOT_LOGOS_H").
std::string IncludeGuardFor(const std::string& path);

}  // namespace zad::cli
