#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine and runs the main job: installs the
# missing packages, builds the library and its tools, and converts the bundled example.
# With the optional Windows cross tools (installed here too) it also builds the DLL.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/install-deps.sh"
# The cross tools for the Windows DLL and Wine are optional: the Linux library builds
# without them.
windows=1
"$root/scripts/install-deps.sh" "$root/scripts/debian-packages-windows.txt" || {
  windows=
  echo "Could not install the Windows cross tools; building the Linux library only." >&2
}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZADSPLASH_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)"
echo "Built build/release/libzadsplash.so and build/release/libzadsplash.a."

# The bundled example (a 160 x 96 PNG) in all three output forms, converted through the
# shared library the way a host program loads it. The C source form appends to its
# file, so earlier results are removed first.
out="build/release/example"
mkdir -p "$out"
rm -f "$out/splash.c" "$out/splash.bin" "$out/splash.hex"
host="build/release/examples/zadsplash_host_example"
for form in source:splash.c binary:splash.bin hex:splash.hex; do
  "$host" build/release/libzadsplash.so examples/splash.png png "$out/${form#*:}" "${form%%:*}" 160 96
done
echo "Converted examples/splash.png into $out/splash.c (C source), $out/splash.bin (binary record)" \
     "and $out/splash.hex (Intel HEX)."

if [[ -n "$windows" ]]; then
  "$root/scripts/build-windows.sh"
fi
