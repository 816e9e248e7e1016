// Words for a failed conversion: the library's outcome, the decoder's error text and
// what the file's own header shows, combined into the reason a user reads.
#pragma once

#include <string>

#include "cli/image_kind.h"

namespace zad::cli {

// Why an image of the given kind could not be read: the header's reason when it shows
// one, else the decoder's error text (may be empty), else damage.
std::string UnreadableImageReason(const std::string& path, ImageKind kind, const std::string& detail);

// Why the output file could not be opened, as far as its folder tells.
std::string UnopenableOutputReason(const std::string& path);

}  // namespace zad::cli
