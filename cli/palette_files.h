// The system palette as the files that painting programs load, so that an artist can
// draw a splash screen in the device's own colours: a GIMP palette, an Adobe colour
// table, a PNG swatch and a plain text list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zad::cli {

enum class PaletteForm { Gimp, Adobe, Swatch, Text };

// "gpl", "act", "png", "txt": the names --format takes, also the files' extensions.
const char* PaletteFormName(PaletteForm form);
bool PaletteFormFromName(const std::string& name, PaletteForm& form);
// From path's extension, in any letter case; false for another extension.
bool PaletteFormFromExtension(const std::string& path, PaletteForm& form);

// The palette's entries, red, green, blue each, in index order.
using PaletteColours = std::vector<uint8_t>;

// The text and table forms' bytes:
// - Gimp: "GIMP Palette", a name, 16 columns, then "RRR GGG BBB<TAB>index N" lines;
// - Adobe: 256 entries of 3 bytes, 768 bytes, the entries past the palette black;
// - Text: "N #RRGGBB" lines.
std::string PaletteFileBytes(PaletteForm form, const PaletteColours& colours);

// The swatch: a palette PNG of 16 x 16 cells, SwatchCell pixels square, cell N
// (counted row by row) painted with index N, and the cells past the palette
// transparent; its colour table is the system palette itself, so that an editor can
// take the palette from the image.
constexpr uint32_t SwatchColumns = 16;
constexpr uint32_t SwatchCell = 16;
std::vector<uint8_t> SwatchIndices(size_t colourCount);

}  // namespace zad::cli
