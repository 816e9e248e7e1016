#!/usr/bin/env bash
# One fuzzing campaign: a target of build/fuzz for the given seconds under the memory
# limits that make an allocation out of proportion to the frame a failure, in its own
# scratch folder as its current directory (what libFuzzer leaves there stays out of the checkout).
# The corpus grows in build/fuzz-campaigns/TARGET/corpus and findings land in
# build/fuzz-campaigns/TARGET/artifacts; the final statistics end the log.
#   fuzz/campaign.sh TARGET SECONDS [SEED FOLDER...]     (TARGET: bmp, png, jpeg, run, ...)
# ZADSPLASH_FUZZ_BUILD and ZADSPLASH_FUZZ_CAMPAIGNS name other folders for the build and
# the campaigns (the smoke run of scripts/test.d/fuzz.sh uses them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if (( $# < 2 )); then
  echo "usage: $0 TARGET SECONDS [SEED FOLDER...]" >&2
  exit 2
fi
target="$1" seconds="$2"; shift 2
fuzzer="${ZADSPLASH_FUZZ_BUILD:-$root/build/fuzz}/fuzz/${target}_fuzzer"
[[ -x "$fuzzer" ]] || { echo "missing $fuzzer: build the fuzz targets first (fuzz/README.md)" >&2; exit 1; }
seeds=()
for folder in "$@"; do seeds+=("$(cd "$folder" && pwd)"); done
campaign="${ZADSPLASH_FUZZ_CAMPAIGNS:-$root/build/fuzz-campaigns}/$target"
mkdir -p "$campaign/corpus" "$campaign/artifacts" "$campaign/scratch"
cd "$campaign/scratch"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=64 -timeout=25 \
  -dict="$root/fuzz/zadsplash.dict" -print_final_stats=1 -artifact_prefix="$campaign/artifacts/" \
  "$campaign/corpus" "${seeds[@]}"
