// Private temporary files: data of this process's own that must not outlive its use (the
// JPEG decoder's stores). Each is a new file in the system's temporary folder under a
// name no file had (an existing file or link there is never opened), readable and
// writable by its owner only, and gone when its stream is closed.
#pragma once

#include <cstdio>

namespace zad {

// A new private temporary file in the folder TMPDIR names, else /tmp (on Windows the
// folder GetTempPath answers), open for reading and writing in binary mode and without
// a stream buffer, so that a write that fails leaves nothing pending in the stream; null
// when none can be created. Closing the stream removes the file (on POSIX systems the
// name is removed at once, so that not even a crash leaves it behind).
std::FILE* CreatePrivateTemporaryFile();

}  // namespace zad
