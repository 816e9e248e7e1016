// The names of the three forms of a converted bitmap file, as the command line gives them
// and as a file name's extension suggests them.
#pragma once

#include <string>

#include "readers/output_form.h"

namespace zad::cli {

using readers::OutputForm;

// "source", "binary", "hex": the names the --format option takes.
const char* FormName(OutputForm form);
// "C source", "binary record", "Intel HEX": how messages and summaries describe a form.
const char* FormTitle(OutputForm form);
// ".c", ".bin", ".hex": the extension of the files written into a folder.
const char* FormExtension(OutputForm form);
bool FormFromName(const std::string& name, OutputForm& form);
// .c and .h: source, .bin: binary, .hex: Intel HEX, in any letter case; false otherwise.
bool FormFromExtension(const std::string& path, OutputForm& form);
// The form that stated names (the --format value, when given), or else the one that
// path's extension suggests; false with the message for the user when neither does.
// The usage error for a --format that names no form.
std::string UnknownFormatError(const std::string& stated);

bool ChooseForm(const std::string* stated, const std::string& path, OutputForm& form, std::string& error);

}  // namespace zad::cli
