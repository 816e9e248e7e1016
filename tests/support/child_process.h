// Work run in a forked child process under limits: a time after which it is killed, so
// that a call that never returns fails its test instead of hanging the suite, and a
// largest file size, so that writes fail as they do on a full disk. The child keeps
// every conversion on its one thread (ZADSPLASH_THREADS=1).
#pragma once

#include <functional>

namespace zadtest {

struct ChildLimits {
  unsigned seconds = 10;
  long fileSizeBytes = -1;  // -1: no limit
};

// The exit code of the child that ran work (its result, 0 to 255), or -1 when it was
// killed (out of time) or crashed.
int RunInChild(const std::function<int()>& work, const ChildLimits& limits);

}  // namespace zadtest
