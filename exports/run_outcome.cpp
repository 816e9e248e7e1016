/*
 * Maps a run's outcome to fixed English words with one switch, keeping no state.
 */
#include "exports/run_outcome.h"

namespace zad {

// The result is a string literal: callers must not free it, and it stays valid while the module is
// loaded.
const char* RunOutcomeText(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::NotRun:
      return "no conversion has run";
    case RunOutcome::Converted:
      return "converted";
    case RunOutcome::UnknownImageType:
      return "unknown image type (0 BMP, 1 JPEG, 2 PNG)";
    case RunOutcome::NoImage:
      return "the input image cannot be read (missing, unreadable, not of the stated type, or damaged)";
    case RunOutcome::OutOfMemory:
      return "not enough memory to convert the image";
    case RunOutcome::UnknownOutputKind:
      // These numbers are plain text, so renumbering the kinds means editing them here too.
      return "unknown output kind (0 C source, 1 binary record, 2 Intel HEX)";
    case RunOutcome::OutputUnusable:
      return "the output file cannot be opened";
    case RunOutcome::OutputIncomplete:
      return "the output file could not be written completely";
  }
  // Values without a case end here, so the result is never null.
  return "unknown outcome";
}

}  // namespace zad
