// The --help texts of the program and of each subcommand.
#pragma once

namespace zad::cli {

extern const char ProgramHelp[];
extern const char ConvertHelp[];
extern const char ShowHelp[];
extern const char InfoHelp[];
extern const char PaletteHelp[];

}  // namespace zad::cli
