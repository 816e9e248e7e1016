#include <cerrno>
#include <csignal>

#include "cli/standard_streams.h"

namespace zad::cli {

// A POSIX stream carries bytes unchanged already.
void UseStandardStreamsAsBytes() {}

void LetWritesToClosedPipesFail() { std::signal(SIGPIPE, SIG_IGN); }

bool IsClosedPipeError(int error) { return error == EPIPE; }

}  // namespace zad::cli
