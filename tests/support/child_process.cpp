#include "support/child_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace zadtest {

int RunInChild(const std::function<int()>& work, const ChildLimits& limits) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    setenv("ZADSPLASH_THREADS", "1", 1);
    if (limits.fileSizeBytes >= 0) {
      // A write beyond the limit then fails with EFBIG instead of ending the process.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit size{static_cast<rlim_t>(limits.fileSizeBytes), static_cast<rlim_t>(limits.fileSizeBytes)};
      if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(126);
    }
    alarm(limits.seconds);  // its default action ends the child
    _exit(work() & 0xFF);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace zadtest
