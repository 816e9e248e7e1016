/*
 * Builds the reason a user reads when an image cannot be read or an output cannot be opened,
 * trying the most specific explanation first and falling back to a general one.
 */
#include "cli/image_failure.h"

#include <filesystem>

#include "cli/header_inspection.h"

namespace zad::cli {

std::string UnreadableImageReason(const std::string& path, ImageKind kind, const std::string& detail) {
  const std::string reason = InspectImageHeader(path, kind);
  if (!reason.empty()) return reason;
  const std::string what = std::string("not a readable ") + KindTitle(kind) + " image";
  if (!detail.empty()) return what + " (the decoder reports \"" + detail + "\")";
  return what + ": damaged or truncated";
}

std::string UnopenableOutputReason(const std::string& path) {
  namespace fs = std::filesystem;
  // Lookup errors are dropped: a path that cannot be examined counts as no folder.
  std::error_code ignored;
  const fs::path output(path);
  if (fs::is_directory(output, ignored)) return "cannot be written: it is a folder";
  // A bare name such as logo.hex has no parent path and belongs to the current folder.
  const fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ignored)) return "cannot be written: the folder " + folder.string() + " does not exist";
  return "cannot be opened for writing";
}

}  // namespace zad::cli
