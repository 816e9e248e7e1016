// Reads a file that a conversion wrote, in any of the three forms, back into the
// bitmap it holds and the palette index of every pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "readers/output_form.h"
#include "readers/splash_record.h"

namespace zad::readers {

struct SplashFile {
  OutputForm form = OutputForm::Binary;
  SplashRecord record;
  std::vector<uint8_t> indices;  // width × height, row by row from the top
  // C source: which of the file's runs was read (from 1), of how many, its line and
  // the prefix of its names.
  size_t run = 1;
  size_t runs = 1;
  size_t runLine = 0;
  std::string runName;
  // Intel HEX: records of every type, and the addresses of the first and last payload byte.
  size_t hexRecords = 0;
  uint32_t firstAddress = 0;
  uint32_t lastAddress = 0;
};

// Why a read failed: the file is damaged (or unreadable), or the run asked for does
// not exist.
enum class ReadFailure { None, Damaged, NoSuchRun };

// run picks one of a C source file's runs, counted from 1; 0 takes the last. Other
// forms hold one bitmap and take only 0. Memory that runs out is a failure too
// ("not enough memory to read it"), never an exception.
ReadFailure ReadSplashFile(const std::string& path, OutputForm form, size_t run, SplashFile& file,
                           std::string& error);

// The whole file, or false with the system's reason.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// The words for a failed open of path with the C run-time's errno error: the system's
// own, but for a folder those of POSIX systems ("Is a directory"), where the Windows
// run-time says "Permission denied". For every file the command line opens itself.
std::string OpenFailureReason(const std::string& path, int error);

}  // namespace zad::readers
