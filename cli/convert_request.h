// What one `zadsplash convert` command line asks for, read and checked before anything
// is converted: every refusal of the command line (exit 2) happens here, so that a
// refused command touches no file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/output_form.h"
#include "convert/image_type.h"
#include "prepare/preparation_settings.h"

namespace zad::cli {

// One image and where its conversion goes; "-" names standard input and output.
struct ConvertJob {
  std::string image;
  std::string output;
  std::string preview;  // empty: none
  // C source in a batch (-O DIR) without --name: the names' prefix made from the
  // image's file name; empty: the request's.
  std::string symbolName;
};

// What the library's preparation does to the image before its colours are mapped, as
// the options give it: the settings the program hands to the exports.
struct Preparation {
  PreparationSettings settings;  // the dither Default (the library's rule) unless given
};

struct ConvertRequest {
  std::vector<ConvertJob> jobs;  // one, or one for each IMAGE with -O DIR
  OutputForm form = OutputForm::Binary;
  int32_t statedType = ImageUnknown;          // ImageUnknown: not stated
  std::string symbolName;                     // C source: the prefix of the names; empty: the library's
  std::optional<uint64_t> maxRecordBytes;     // the flash budget, when given
  Preparation preparation;
  bool verify = false;
  bool quiet = false;  // no summary line
  bool force = false;  // an output or preview may replace an input or the output

  // ---- Warnings, and C output that fits a build -----------------------------------
  bool strict = false;   // a conversion with a warning fails, with nothing written
  bool replace = false;  // C source: the file holds exactly the new bitmap
  std::string header;    // C source: the header of extern declarations to write; empty: none
};

// Fills request from the command line; the exit code when the program stops here
// (after --help, or with the usage error already told).
std::optional<int> ReadConvertRequest(const std::vector<std::string>& args, ConvertRequest& request);

// A byte count with an optional suffix K (1024) or M (1024 × 1024), from 1 to 2^40.
bool ParseByteCount(const std::string& text, uint64_t& bytes);

}  // namespace zad::cli
