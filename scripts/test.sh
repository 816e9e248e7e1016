#!/usr/bin/env bash
# Builds and runs every test: once in a normal build, once with AddressSanitizer and
# UndefinedBehaviorSanitizer. Installs missing Debian packages first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/install-deps.sh"

jobs="${ZADSPLASH_JOBS:-$(nproc)}"
run_suite() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== normal build =="
run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZADSPLASH_SANITIZE=ON -DZADSPLASH_BUILD_BENCH=OFF

# Further suites (the cross-built Windows DLL under Wine, for one) hook in here.
for extra in "$root"/scripts/test.d/*.sh; do
  [[ -e "$extra" ]] || continue
  echo "== $(basename "$extra" .sh) =="
  bash "$extra"
done
echo "All test suites passed."
