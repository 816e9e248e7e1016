// The three forms of a converted bitmap file, with the values of the host interface's
// output kinds.
#pragma once

#include "zadsplash.h"

namespace zad::readers {

enum class OutputForm { Source = OutputSource, Binary = OutputBinary, Hex = OutputHex };

}  // namespace zad::readers
