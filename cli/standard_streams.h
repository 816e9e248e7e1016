// The standard streams as the commands use them, the same on every platform: bytes go in
// and out unchanged (on Windows in binary mode, so that no carriage return is added to a
// line end and no Ctrl-Z ends standard input early), and a write to a pipe whose reader
// has gone fails with EPIPE instead of ending the program (POSIX SIGPIPE). The
// platform's part is cli/platform/standard_streams_*.cpp.
#pragma once

namespace zad::cli {

// Once, before the streams are used.
void UseStandardStreamsAsBytes();

// Before a write to a pipe or to standard output whose failure the program reports.
void LetWritesToClosedPipesFail();

// Whether a write that failed with the C run-time's errno error, just now, failed because
// the pipe's reader had gone: EPIPE (on Windows the system's last error tells it).
bool IsClosedPipeError(int error);

}  // namespace zad::cli
