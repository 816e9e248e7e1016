/*
 * Makes C identifiers out of file names; the include guard is the same identifier in upper case
 * with an ending.
 */
#include "cli/symbol_names.h"

#include <filesystem>

#include "exports/output_writers.h"

namespace zad::cli {
namespace {

// Compares plain ranges, so that the answer does not depend on the locale as std::isalpha's does.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string SymbolPrefixFromName(const std::string& name) {
  std::string identifier;
  // Works byte by byte: a letter that takes two bytes in UTF-8 becomes two underscores.
  for (const char c : name) identifier += IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' ? c : '_';
  // "7seg" becomes "bitmap_7seg" and an empty name "bitmap_". The cut follows, so the added words
  // count towards the limit.
  if (identifier.empty() || !IsAsciiLetter(identifier[0])) identifier = "bitmap_" + identifier;
  if (identifier.size() > MaxSymbolPrefix) identifier.resize(MaxSymbolPrefix);
  return identifier;
}

std::string IncludeGuardFor(const std::string& path) {
  // Only the last extension goes: "boot.logos.h" gives "BOOT_LOGOS_H". The ending is added after
  // the cut, so a guard may be two characters longer than a prefix.
  std::string guard = SymbolPrefixFromName(std::filesystem::path(path).stem().string());
  for (char& c : guard) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return guard + "_H";
}

}  // namespace zad::cli
