/*
 * Turns the flat red, green, blue bytes of a palette into the contents of a palette file, and maps
 * words and extensions to the four forms. Three forms are built whole in memory by
 * PaletteFileBytes. The swatch is an image, so SwatchIndices supplies its pixels as palette
 * indices and the caller encodes them.
 */
#include "cli/palette_files.h"

#include <cstdio>

#include "cli/file_extension.h"

namespace zad::cli {
namespace {

constexpr size_t AdobeEntries = 256;

struct FormName {
  PaletteForm form;
  const char* name;
};

// The names double as extensions without the dot, which lets PaletteFormFromExtension reuse the
// name lookup.
constexpr FormName FormNames[] = {
    {PaletteForm::Gimp, "gpl"},
    {PaletteForm::Adobe, "act"},
    {PaletteForm::Swatch, "png"},
    {PaletteForm::Text, "txt"},
};

std::string GimpPalette(const PaletteColours& colours) {
  std::string text = "GIMP Palette\nName: zadsplash system palette\nColumns: 16\n#\n";
  char line[48];
  // Adding to i, rather than subtracting from the size, keeps an empty palette from wrapping
  // around; an incomplete last triple is skipped.
  for (size_t i = 0; i + 2 < colours.size(); i += 3) {
    std::snprintf(line, sizeof line, "%3u %3u %3u\tindex %zu\n", colours[i], colours[i + 1], colours[i + 2], i / 3);
    text += line;
  }
  return text;
}

std::string AdobeTable(const PaletteColours& colours) {
  std::string table(AdobeEntries * 3, '\0');
  // Bounded by both sizes: a short palette leaves the zero padding in place, a long one is cut at
  // 768 bytes.
  for (size_t i = 0; i < colours.size() && i < table.size(); ++i) table[i] = static_cast<char>(colours[i]);
  return table;
}

std::string TextList(const PaletteColours& colours) {
  std::string text;
  // Room for the longest line: 20 digits of a 64-bit index, " #", six hex digits, the newline and
  // the terminator make 30.
  char line[32];
  for (size_t i = 0; i + 2 < colours.size(); i += 3) {
    std::snprintf(line, sizeof line, "%zu #%02X%02X%02X\n", i / 3, colours[i], colours[i + 1], colours[i + 2]);
    text += line;
  }
  return text;
}

}  // namespace

const char* PaletteFormName(PaletteForm form) {
  for (const FormName& entry : FormNames) {
    if (entry.form == form) return entry.name;
  }
  return "";
}

bool PaletteFormFromName(const std::string& name, PaletteForm& form) {
  for (const FormName& entry : FormNames) {
    if (name == entry.name) {
      form = entry.form;
      return true;
    }
  }
  return false;
}

bool PaletteFormFromExtension(const std::string& path, PaletteForm& form) {
  return PaletteFormFromName(LowerExtension(path), form);
}

std::string PaletteFileBytes(PaletteForm form, const PaletteColours& colours) {
  switch (form) {
    case PaletteForm::Gimp: return GimpPalette(colours);
    case PaletteForm::Adobe: return AdobeTable(colours);
    case PaletteForm::Text: return TextList(colours);
    case PaletteForm::Swatch: break;
  }
  return "";
}

std::vector<uint8_t> SwatchIndices(size_t colourCount) {
  constexpr uint32_t side = SwatchColumns * SwatchCell;
  std::vector<uint8_t> indices(static_cast<size_t>(side) * side);
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      // Integer division finds the cell: x = 20, y = 35 gives row 2, column 1, so cell 2 * 16 + 1
      // = 33.
      const size_t cell = (y / SwatchCell) * SwatchColumns + x / SwatchCell;
      // Cells run from 0 to 255, so the narrowing cast loses nothing; those past the palette get
      // index 255.
      indices[static_cast<size_t>(y) * side + x] = cell < colourCount ? static_cast<uint8_t>(cell) : 255;
    }
  }
  return indices;
}

}  // namespace zad::cli
