#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>

#include "cli/standard_streams.h"

namespace zad::cli {

void UseStandardStreamsAsBytes() {
  // A stream that is not open (a program started without a console) keeps its mode.
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
}

// Windows has no SIGPIPE: such a write fails by itself.
void LetWritesToClosedPipesFail() {}

// The system tells a pipe whose reader has gone as ERROR_NO_DATA (Wine as
// ERROR_PIPE_NOT_CONNECTED), which the run-time's errno makes EINVAL.
bool IsClosedPipeError(int error) {
  const DWORD system = GetLastError();
  return error == EPIPE || (error == EINVAL && (system == ERROR_NO_DATA || system == ERROR_BROKEN_PIPE ||
                                                system == ERROR_PIPE_NOT_CONNECTED));
}

}  // namespace zad::cli
