#!/usr/bin/env bash
# ThreadSanitizer over the whole suite but its exhaustive label: conversions hand rows to
# a second thread, and every run through the shared library, the CLI, the regression
# folder and the real-world files takes that path (ZADSPLASH_THREADS=2: also the small
# images, which otherwise stay on the caller's thread). Any report fails the suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build/threads"
jobs="${ZADSPLASH_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZADSPLASH_TSAN=ON \
  -DZADSPLASH_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"
ZADSPLASH_THREADS=2 TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE exhaustive
