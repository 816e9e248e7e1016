// Puts a conversion that was written to a temporary file where the user asked for it:
// standard output ("-"), a pipe or device named by its path, or a file that is
// appended to (C source) or replaced (binary record, Intel HEX) the way the library
// opens its own outputs.
#pragma once

#include <string>

#include "cli/output_form.h"

namespace zad::cli {

// The name that stands for standard output (and for standard input as an IMAGE).
constexpr char StandardStream[] = "-";

// False with the reason for the user (the output's name not included).
bool DeliverOutput(const std::string& written, const std::string& output, OutputForm form, std::string& error);

}  // namespace zad::cli
