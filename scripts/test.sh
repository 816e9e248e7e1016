#!/usr/bin/env bash
# Builds and runs every test: once in a normal build, once with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the suites of scripts/test.d (ThreadSanitizer, Valgrind,
# the fuzz smoke run, the Windows DLL under Wine, the web page in headless Chromium).
# Installs the missing Debian packages first, the Windows cross tools, Wine, emscripten and
# Chromium included, so that a fresh machine (CI) runs every suite. ZADSPLASH_JOBS sets the
# parallel jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/install-deps.sh"
"$root/scripts/install-deps.sh" "$root/scripts/debian-packages-windows.txt"
"$root/scripts/install-deps.sh" "$root/scripts/debian-packages-web.txt"

jobs="${ZADSPLASH_JOBS:-$(nproc)}"
run_suite() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}
# Each suite's time, so that CI's log shows where its minutes go.
timings=()
timed() {
  local name="$1" started=$SECONDS
  shift
  echo "== $name =="
  "$@"
  timings+=("$name: $((SECONDS - started)) s")
}

timed "normal build" run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  timed "AddressSanitizer + UndefinedBehaviorSanitizer build" \
  run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZADSPLASH_SANITIZE=ON -DZADSPLASH_BUILD_BENCH=OFF

# Further suites hook in here, each a script of scripts/test.d.
for extra in "$root"/scripts/test.d/*.sh; do
  [[ -e "$extra" ]] || continue
  timed "$(basename "$extra" .sh)" bash "$extra"
done
printf '%s\n' "${timings[@]}" "all: $SECONDS s"
echo "All test suites passed."
