// A build without a built-in grid (see built_in_grid.h): every process builds its own.
#include "convert/built_in_grid.h"

namespace zad {

const BuiltInGridWords* BuiltInSystemGrid() { return nullptr; }

}  // namespace zad
