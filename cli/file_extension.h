// The extension of a file name, by which the command line guesses a file's form.
#pragma once

#include <string>

namespace zad::cli {

// What follows the last '.' of path's last component (after '/' or '\'), in lower
// case; empty when that component has no '.'.
std::string LowerExtension(const std::string& path);

}  // namespace zad::cli
