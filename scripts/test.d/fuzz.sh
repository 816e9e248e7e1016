#!/usr/bin/env bash
# The fuzz smoke run: every target of fuzz/ (built with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer in build/fuzz) for ZADSPLASH_FUZZ_SECONDS (30) on its
# seeds, with the campaigns' settings (fuzz/campaign.sh), as many at once as there are
# jobs. The targets and their seed recipes come from the build (fuzz_targets.sh, written
# by fuzz/CMakeLists.txt), so a new target is run without a change here. Any crash, leak,
# sanitizer report, timeout or memory limit fails the suite; the finding lands in
# build/fuzz/smoke/runs/TARGET/artifacts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build/fuzz"
jobs="${ZADSPLASH_JOBS:-$(nproc)}"
seconds="${ZADSPLASH_FUZZ_SECONDS:-30}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZADSPLASH_FUZZ=ON -DZADSPLASH_SANITIZE=ON \
  -DZADSPLASH_BUILD_TESTS=OFF -DZADSPLASH_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

smoke="$build/smoke"
seeds="$smoke/seeds"
rm -rf "$smoke"
mkdir -p "$seeds"

# The seed recipes run as fuzz_targets.sh lists them; the targets are collected.
seed_recipe() {
  (cd "$seeds" && "$@" >"$smoke/seeds.log" 2>&1) || { cat "$smoke/seeds.log" >&2; echo "seed recipe failed: $*" >&2; exit 1; }
}
names=()
folders=()
fuzz_target() {
  [[ -z "$3" || -d "$seeds/$3" ]] || { echo "$1: no seed folder $3 was made" >&2; exit 1; }
  names+=("$1")
  folders+=("$3")
}
source "$build/fuzz/fuzz_targets.sh"
(( ${#names[@]} > 0 )) || { echo "no fuzz targets listed in $build/fuzz/fuzz_targets.sh" >&2; exit 1; }

export ZADSPLASH_FUZZ_BUILD="$build" ZADSPLASH_FUZZ_CAMPAIGNS="$smoke/runs"
# One target's run; its exit status goes to NAME.status, its output to NAME.log.
smoke_run() {
  local name="$1" folder="$2" seed_args=()
  [[ -n "$folder" ]] && seed_args=("$seeds/$folder")
  local status=0
  "$root/fuzz/campaign.sh" "${name%_fuzzer}" "$seconds" "${seed_args[@]}" >"$smoke/$name.log" 2>&1 || status=$?
  echo "$status" >"$smoke/$name.status"
}

echo "${#names[@]} fuzz targets for $seconds s each, $jobs at once: ${names[*]}"
running=0
for i in "${!names[@]}"; do
  if (( running >= jobs )); then
    wait -n
    running=$((running - 1))
  fi
  smoke_run "${names[i]}" "${folders[i]}" &
  running=$((running + 1))
done
wait

failed=0
for name in "${names[@]}"; do
  status="$(cat "$smoke/$name.status" 2>/dev/null || echo missing)"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$smoke/$name.log" | tail -n1)"
  if [[ "$status" == 0 ]]; then
    echo "$name: ${runs:-?} inputs, no finding"
  else
    failed=1
    echo "$name: FAILED (exit status $status); the end of $smoke/$name.log:" >&2
    tail -n 40 "$smoke/$name.log" >&2
  fi
done
exit "$failed"
