/*
 * Turns a converted file of a known form back into a record and its palette indices.
 * ReadSplashFile guards ReadForm, which loads the whole file and hands it to the reader of that
 * form. The three readers differ in how they fill the record, but they end in the same
 * DecodeIndices, so the pixels meet the same checks.
 */
#include "readers/splash_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "readers/intel_hex_reader.h"
#include "readers/source_reader.h"

namespace zad::readers {
namespace {

bool ReadBinary(const std::string& bytes, SplashFile& file, std::string& error) {
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());
  // The order matters: DecodeIndices works on the fields that ParseRecord fills. A binary file
  // ends with its last row, so no padding is allowed.
  return ParseRecord(data, file.record, error) && DecodeIndices(file.record, false, file.indices, error);
}

bool ReadHex(const std::string& text, SplashFile& file, std::string& error) {
  HexImage image;
  if (!ReadIntelHex(text, image, error)) return false;
  file.hexRecords = image.records;
  file.firstAddress = image.startAddress;
  // The last address is inclusive: 16 bytes from 0x1000 end at 0x100F.
  file.lastAddress = static_cast<uint32_t>(image.startAddress + image.payload.size() - 1);
  // The last data record is filled up with zeros, which follow the bitmap's data.
  return ParseRecord(image.payload, file.record, error) && DecodeIndices(file.record, true, file.indices, error);
}

ReadFailure ReadSource(const std::string& text, size_t run, SplashFile& file, std::string& error) {
  std::vector<SourceRun> runs;
  if (!ReadSourceRuns(text, runs, error)) return ReadFailure::Damaged;
  if (run > runs.size()) {
    error = "holds " + std::to_string(runs.size()) + (runs.size() == 1 ? " bitmap" : " bitmaps") + ", no bitmap " +
            std::to_string(run);
    return ReadFailure::NoSuchRun;
  }
  file.runs = runs.size();
  // With three runs in the file, 0 and 3 both choose runs[2], and 4 has been refused above.
  file.run = run == 0 ? runs.size() : run;
  SourceRun& chosen = runs[file.run - 1];
  file.runLine = chosen.line;
  file.runName = chosen.name;
  file.record = std::move(chosen.record);
  if (!DecodeIndices(file.record, false, file.indices, error)) {
    error = "bitmap at line " + std::to_string(file.runLine) + ": " + error;
    return ReadFailure::Damaged;
  }
  return ReadFailure::None;
}

}  // namespace

std::string OpenFailureReason(const std::string& path, int error) {
  // With an error code the test does not throw when the path cannot be examined; it gives false,
  // and the error passed in supplies the words.
  std::error_code failed;
  return std::strerror(std::filesystem::is_directory(path, failed) ? EISDIR : error);
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) {
    error = OpenFailureReason(path, errno);
    return false;
  }
  bytes.clear();
  char buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(stream) != 0;
  // errno is read before fclose, which may change it.
  if (failed) error = std::strerror(errno);
  std::fclose(stream);
  return !failed;
}

namespace {

ReadFailure ReadForm(const std::string& path, OutputForm form, size_t run, SplashFile& file, std::string& error) {
  file = SplashFile{};
  file.form = form;
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error)) return ReadFailure::Damaged;
  switch (form) {
    case OutputForm::Source:
      return ReadSource(bytes, run, file, error);
    case OutputForm::Binary:
      return ReadBinary(bytes, file, error) ? ReadFailure::None : ReadFailure::Damaged;
    case OutputForm::Hex:
      return ReadHex(bytes, file, error) ? ReadFailure::None : ReadFailure::Damaged;
  }
  return ReadFailure::Damaged;
}

}  // namespace

ReadFailure ReadSplashFile(const std::string& path, OutputForm form, size_t run, SplashFile& file,
                           std::string& error) {
  try {
    return ReadForm(path, form, run, file, error);
  } catch (const std::bad_alloc&) {
    // A file of a few megabytes can hold a bitmap of 2^32 pixels.
    file = SplashFile{};
    // The half-filled result was dropped above, so the caller finds a default SplashFile beside
    // this error.
    error = "not enough memory to read it";
    return ReadFailure::Damaged;
  }
}

}  // namespace zad::readers
