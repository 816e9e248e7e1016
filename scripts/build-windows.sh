#!/usr/bin/env bash
# Cross-builds the 32-bit Windows DLL: build/windows/zadsplash.dll, with the C++ run-time,
# zlib, libpng and the JPEG library linked in, and its test host.
#
#   scripts/build-windows.sh [REFERENCE_BUILD]
#
# REFERENCE_BUILD, a native build folder (scripts/test.sh passes build/test), adds the
# test that compares the DLL's results under Wine with that build's.
# Needs the packages of scripts/debian-packages-windows.txt (scripts/setup.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${ZADSPLASH_JOBS:-$(nproc)}"
deps="$("$root/scripts/build-windows-deps.sh")"
reference=()
[[ $# -ge 1 ]] && reference=(-DZADSPLASH_REFERENCE_BUILD="$(cd "$1" && pwd)")

cmake -S . -B build/windows -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" \
  -DZADSPLASH_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release \
  -DZADSPLASH_BUILD_BENCH=OFF -DZADSPLASH_BUILD_CLI=ON "${reference[@]}"
cmake --build build/windows -j "$jobs"
echo "Built build/windows/zadsplash.dll."
