// DitherSystemRowPlain: serpentine diffusion over the system palette's tables
// (SystemNearest) in plain code, the twin of sse2::DitherGridRow's road for that palette.
// Every step is DiffuseRow's, with the three channels' chains in registers; the match of
// one pixel waits on the error of the one before it, and with the tables that wait is a
// few additions and two table reads, with no branch on the colour.
#include "convert/ditherer.h"
#include "convert/grid_rows.h"
#include "convert/colour_mapper.h"
#include "convert/nearest_colour_grid.h"
#include "convert/system_nearest.h"

namespace zad {

uint32_t DitherSystemRowPlain(ColourMapper& mapper, uint32_t width, bool leftToRight, const uint32_t* packed,
                              int16_t* current, int16_t* next, uint8_t* target, const NearestColourGrid& grid) {
  const SystemNearest::Tables tables = grid.System().Lookup();
  const ptrdiff_t direction = leftToRight ? 1 : -1;
  const ptrdiff_t step = direction * CellWords;
  ptrdiff_t x = leftToRight ? 0 : static_cast<ptrdiff_t>(width) - 1;
  // The pixel's own cell x + 1 on both rows; ahead of it is own + step.
  int16_t* ownCurrent = current + (x + 1) * CellWords;
  int16_t* ownNext = next + (x + 1) * CellWords;
  // The pending error of the pixel's own cell, and the next row's cells under the pixel
  // and behind it so far (DiffuseRow).
  diffusion::Pending pending{ownCurrent[0], ownCurrent[1], ownCurrent[2]};
  ptrdiff_t belowRed = 0, belowGreen = 0, belowBlue = 0;
  ptrdiff_t behindRed = 0, behindGreen = 0, behindBlue = 0;
  for (uint32_t n = 0; n < width; ++n, x += direction, ownCurrent += step, ownNext += step) {
    const uint32_t colour = packed[x];
    int16_t* const ahead = ownCurrent + step;
    int16_t* const behindCell = ownNext - step;
    if (colour == TransparentMark) {
      mapper.WriteTransparent(target, static_cast<uint32_t>(x));
      behindCell[0] = static_cast<int16_t>(behindRed);
      behindCell[1] = static_cast<int16_t>(behindGreen);
      behindCell[2] = static_cast<int16_t>(behindBlue);
      behindRed = belowRed, behindGreen = belowGreen, behindBlue = belowBlue;
      belowRed = belowGreen = belowBlue = 0;
      pending = diffusion::Pending{ahead[0], ahead[1], ahead[2]};
      continue;
    }
    const SystemNearest::Match match = diffusion::DiffuseSystemPixel(tables, grid, colour, ahead, target[x], pending);
    // The cell behind the pixel is complete with its 3 sixteenths; the one under it has
    // 5 more, and the one ahead starts with 1 (each after the mask of an exact channel).
    const ptrdiff_t keepRed = -static_cast<ptrdiff_t>(match.red != 0);
    const ptrdiff_t keepGreen = -static_cast<ptrdiff_t>(match.green != 0);
    const ptrdiff_t keepBlue = -static_cast<ptrdiff_t>(match.blue != 0);
    behindCell[0] = static_cast<int16_t>((behindRed & keepRed) + 3 * match.red);
    behindCell[1] = static_cast<int16_t>((behindGreen & keepGreen) + 3 * match.green);
    behindCell[2] = static_cast<int16_t>((behindBlue & keepBlue) + 3 * match.blue);
    behindRed = (belowRed & keepRed) + 5 * match.red;
    behindGreen = (belowGreen & keepGreen) + 5 * match.green;
    behindBlue = (belowBlue & keepBlue) + 5 * match.blue;
    belowRed = match.red, belowGreen = match.green, belowBlue = match.blue;
  }
  // The last two cells, under the last pixel and ahead of it.
  int16_t* const behindCell = ownNext - step;
  behindCell[0] = static_cast<int16_t>(behindRed);
  behindCell[1] = static_cast<int16_t>(behindGreen);
  behindCell[2] = static_cast<int16_t>(behindBlue);
  ownNext[0] = static_cast<int16_t>(belowRed);
  ownNext[1] = static_cast<int16_t>(belowGreen);
  ownNext[2] = static_cast<int16_t>(belowBlue);
  return LastOpaqueEntry(grid.System(), width, leftToRight, packed, target);
}

}  // namespace zad
