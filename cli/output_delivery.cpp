#include "cli/output_delivery.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/file_identity.h"
#include "cli/standard_streams.h"
#include "cli/temporary_file.h"
#include "exports/failure_reason.h"
#include "exports/output_stream.h"
#include "io/file_system.h"

namespace zad::cli {
namespace {

// Standard output, or a pipe or device: the bytes go out once, as they are. A reader
// that leaves early ends the write with an error rather than the program, so that its
// temporary files are still removed.
bool CopyToStream(std::FILE* from, const std::string& output, bool append, std::string& error) {
  LetWritesToClosedPipesFail();
  const bool standard = output == StandardStream;
  std::FILE* to = standard ? stdout : std::fopen(output.c_str(), append ? "ab" : "wb");
  if (to == nullptr) {
    error = std::string("cannot be opened for writing: ") + std::strerror(errno);
    return false;
  }
  std::string reason;
  const bool copied = CopyStream(from, to, reason);
  const bool closed = standard ? std::fflush(to) == 0 : std::fclose(to) == 0;
  if (copied && closed) return true;
  const int failure = errno;
  error = IsClosedPipeError(failure) ? "was closed by its reader before the bitmap was complete"
                                     : IncompleteOutputReason(failure);
  return false;
}

// A file: through the library's own output stream, so that it is opened, appended to
// or replaced exactly as a direct conversion would do it.
bool CopyToFile(std::FILE* from, const std::string& output, bool append, SourcePlacement* placement,
                std::string& error) {
  OutputStream out;
  if (!out.Open(output.c_str(), append ? OutputStream::AppendText : OutputStream::ReplaceBinary, placement)) {
    error = IsFullDiskError(out.LastErrno()) ? IncompleteOutputReason(out.LastErrno()) : UnopenableOutputReason(output);
    return false;
  }
  char buffer[64 * 1024];
  size_t got = 0;
  bool written = true;
  while (written && (got = std::fread(buffer, 1, sizeof buffer, from)) > 0) written = out.Write(buffer, got);
  const bool read = std::ferror(from) == 0;
  // Only a complete copy takes the output's place; the stream discards any other.
  if (written && read && out.Close()) return true;
  error = read ? IncompleteOutputReason(out.LastErrno()) : std::string("internal error: the converted file cannot be read");
  return false;
}

}  // namespace

bool DeliverOutput(const std::string& written, const std::string& output, OutputForm form, std::string& error,
                   const SourceDelivery& source) {
  // Opened as the library opens its files: on Windows the console's handler can then
  // still remove it (signal_cleanup.h) while the copy waits for a slow reader.
  std::FILE* from = OpenRegularFile(written.c_str(), "rb");
  if (from == nullptr) {
    error = std::string("internal error: the converted file cannot be read: ") + std::strerror(errno);
    return false;
  }
  const bool stream = output == StandardStream || IsStreamFile(output);
  const bool append = form == OutputForm::Source && !source.replace;
  const bool delivered =
      stream ? CopyToStream(from, output, append, error) : CopyToFile(from, output, append, source.placement, error);
  std::fclose(from);
  return delivered;
}

}  // namespace zad::cli
