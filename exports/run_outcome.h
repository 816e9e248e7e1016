// RunOutcome: how the last conversion run ended. The library's exports answer only
// true or false; a tool linked against the static library asks the global ImageDll
// for the outcome afterwards to tell its user why a run failed.
#pragma once

namespace zad {

enum class RunOutcome {
  NotRun,             // no conversion has run yet
  Converted,          // the output file was completely written
  UnknownImageType,   // the stored image type is not ImageBmp, ImageJpeg or ImagePng
  NoImage,            // the input gave no image: missing, unreadable, another type, damaged
  OutOfMemory,        // the image was read but memory ran out converting or encoding it
  UnknownOutputKind,  // the output kind is not OutputSource, OutputBinary or OutputHex
  OutputUnusable,     // no output path is stored, or the output file cannot be opened
  OutputIncomplete,   // the output file could not be written or closed completely
};

// A short English description of outcome, for messages to a user.
const char* RunOutcomeText(RunOutcome outcome);

}  // namespace zad
