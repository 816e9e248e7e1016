// What one `zadsplash convert` command line asks for, read and checked before anything
// is converted: every refusal of the command line (exit 2) happens here, so that a
// refused command touches no file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/image_kind.h"
#include "cli/output_form.h"

namespace zad::cli {

struct ConvertRequest {
  std::string image;
  std::string output;
  std::string preview;  // empty: none
  OutputForm form = OutputForm::Binary;
  ImageKind statedKind = ImageKind::Unknown;  // Unknown: not stated
  std::string symbolName;  // C source: the prefix of the names; empty: the library's
  bool verify = false;
  bool quiet = false;  // no summary line
  bool force = false;  // an output or preview may replace an input or the output
};

// Fills request from the command line; the exit code when the program stops here
// (after --help, or with the usage error already told).
std::optional<int> ReadConvertRequest(const std::vector<std::string>& args, ConvertRequest& request);

}  // namespace zad::cli
