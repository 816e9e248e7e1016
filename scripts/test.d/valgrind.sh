#!/usr/bin/env bash
# Valgrind memcheck over the end-to-end tests of the normal build: every test program
# that loads the shared library the way a host does, and the regression folder's test.
# Any memory error or leak fails the suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build/test/tests"

# End-to-end test programs: those built from a source that uses the host-side loader.
programs=(regressions_test)
for source in "$root"/tests/*_test.cpp; do
  if grep -Eq 'support/host_(library|conversion).h' "$source"; then programs+=("$(basename "$source" .cpp)"); fi
done

cd "$(mktemp -d)"  # a scratch current directory: nothing a test writes lands in the checkout
trap 'rm -rf "$PWD"' EXIT
for program in "${programs[@]}"; do
  [[ -x "$build/$program" ]] || { echo "missing $build/$program (build first)" >&2; exit 1; }
  echo "-- valgrind $program"
  valgrind --quiet --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes \
    "$build/$program" --gtest_brief=1
done
