// RunOutcome: how the last conversion run ended. The run keeps it to choose the words
// of its failure (failure_reason.h); tools linked against the static library may ask
// the global ImageDll for it.
#pragma once

namespace zad {

enum class RunOutcome {
  NotRun,             // no conversion has run yet
  Converted,          // the output file was completely written
  UnknownImageType,   // the stored image type is none of the ImageXxx codes (ImageAuto included)
  NoImage,            // the input gave no image: missing, unreadable, another type, damaged
  ImageOverLimits,    // the image is refused for what it would cost (more than 2^28 pixels,
                      // over 1 GiB of JPEG store, over 500 scans); the detail says which
  OutOfMemory,        // the image was read but memory ran out converting or encoding it
  UnknownOutputKind,  // the output kind is not OutputSource, OutputBinary or OutputHex
  OutputUnusable,     // no output path is stored, the output file cannot be opened, or
                      // the output is a buffer that takes no output of this kind
  OutputTooLarge,     // the Intel HEX image would leave the 32-bit address space
  OutputIncomplete,   // the output file could not be written or closed completely
  OutputTooSmall,     // the output is larger than the host's buffer (nothing written)
  PreparationRefused, // the preparation settings refused the conversion: the record is
                      // larger than their budget, the bitmap than the size measured for it,
                      // or the processor cannot run the preparation (nothing written)
};

}  // namespace zad
