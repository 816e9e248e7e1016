// Writes the C++ source of the built-in grid (convert/built_in_grid.h): the system palette's
// nearest-colour grid as NearestColourGrid::Build makes it, word for word.
//   zadsplash_grid_generator OUTPUT.cpp
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "convert/nearest_colour_grid.h"
#include "convert/system_palette.h"

namespace {

// Emits one array definition, eight words to a line: a new line starts at i = 0, 8, 16, so ten
// words give a line of eight and a line of two. The comma after the last word is valid in an
// initializer list, but count must be at least 1, since C++ has no empty array of unknown bound.
bool WriteWords(std::FILE* out, const char* name, const uint32_t* words, size_t count) {
  std::fprintf(out, "const uint32_t %s[] = {", name);
  for (size_t i = 0; i < count; ++i) {
    std::fprintf(out, "%s0x%08" PRIx32 ",", i % 8 == 0 ? "\n   " : " ", words[i]);
  }
  return std::fprintf(out, "\n};\n\n") > 0;
}

}  // namespace

// Exits with 2 for a wrong command line, 1 when the output cannot be opened or written, and 0 on
// success.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  zad::NearestColourGrid grid;
  grid.Build(zad::SystemPalette, zad::SystemPaletteCount);
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// Written by zadsplash_grid_generator (generators/grid_table_generator.cpp) at build time.\n"
               "#include \"convert/built_in_grid.h\"\n"
               "#include \"convert/system_palette.h\"\n\n"
               "namespace zad {\nnamespace {\n\n");
  // A grid with no stored candidates still gets an array of one word.
  const uint32_t none = 0;
  // Both arrays come before the function written below, whose initializer names them.
  bool written = WriteWords(out, "Cells", grid.CellWords(), grid.CellWordCount()) &&
                 WriteWords(out, "Stored", grid.StoredWordCount() != 0 ? grid.StoredWords() : &none,
                            grid.StoredWordCount() != 0 ? grid.StoredWordCount() : 1);
  // The true stored count is printed here, so a grid without candidates reports 0 although its
  // array holds one filler word.
  written = written && std::fprintf(out,
                                    "}  // namespace\n\n"
                                    "const BuiltInGridWords* BuiltInSystemGrid() {\n"
                                    "  static const BuiltInGridWords words = {SystemPalette, SystemPaletteCount, Cells,\n"
                                    "                                        %zu, Stored, %zu};\n"
                                    "  return &words;\n}\n\n}  // namespace zad\n",
                                    grid.CellWordCount(), grid.StoredWordCount()) > 0;
  // fclose stands first so that the file is closed even after a failed write; it also flushes
  // buffered text, so a full disk may show up only here.
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "%s: could not be written\n", argv[1]);
    // A partial source left behind could pass for a finished one in a later build.
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
