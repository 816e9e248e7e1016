// Puts a conversion that was written to a temporary file where the user asked for it:
// standard output ("-"), a pipe or device named by its path, or a file that is
// appended to (C source) or replaced (binary record, Intel HEX) the way the library
// opens its own outputs.
#pragma once

#include <string>

#include "cli/output_form.h"
#include "exports/source_placement.h"

namespace zad::cli {

// The name that stands for standard output (and for standard input as an IMAGE).
constexpr char StandardStream[] = "-";

// How a C source is delivered to a file: appended (the library's way), its place in the
// file counted as the earlier text is copied, or replacing the file (--replace).
struct SourceDelivery {
  bool replace = false;
  SourcePlacement* placement = nullptr;  // of the append, when given
};

// False with the reason for the user (the output's name not included).
bool DeliverOutput(const std::string& written, const std::string& output, OutputForm form, std::string& error,
                   const SourceDelivery& source = {});

}  // namespace zad::cli
