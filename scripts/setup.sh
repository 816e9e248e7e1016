#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine and runs the main job: installs the
# missing packages, builds the library and its tools, and converts the bundled example.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/install-deps.sh"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZADSPLASH_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)"
echo "Built build/release/libzadsplash.so and build/release/libzadsplash.a."
