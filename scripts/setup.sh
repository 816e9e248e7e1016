#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine and runs the main job: installs the
# missing packages, builds the library and its tools, and converts the bundled example.
# With the optional Windows cross tools (installed here too) it also builds the DLL, and
# with the optional emscripten (installed here too) the web page.
# ZADSPLASH_JOBS sets the parallel build jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${ZADSPLASH_JOBS:-$(nproc)}"
"$root/scripts/install-deps.sh"
# The cross tools for the Windows DLL and Wine are optional: the Linux library builds
# without them.
windows=1
"$root/scripts/install-deps.sh" "$root/scripts/debian-packages-windows.txt" || {
  windows=
  echo "Could not install the Windows cross tools; building the Linux library only." >&2
}
web=1
"$root/scripts/install-deps.sh" "$root/scripts/debian-packages-web.txt" || {
  web=
  echo "Could not install emscripten; the web page is not built." >&2
}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZADSPLASH_BUILD_TESTS=OFF
cmake --build build/release -j "$jobs"
echo "Built build/release/libzadsplash.so, build/release/libzadsplash.a and build/release/zadsplash."

# The bundled example (a 160 x 96 PNG) in all three output forms, converted with the
# zadsplash program through the library's exports, and the preview of what the device
# shows. The C source form appends to its file, so earlier results are removed first.
out="build/release/example"
mkdir -p "$out"
rm -f "$out/splash.c" "$out/splash.bin" "$out/splash.hex" "$out/splash-preview.png"
zadsplash="build/release/zadsplash"
"$zadsplash" convert examples/splash.png -o "$out/splash.c"
"$zadsplash" convert examples/splash.png -o "$out/splash.bin"
"$zadsplash" convert examples/splash.png -o "$out/splash.hex" --preview "$out/splash-preview.png"
echo "Wrote $out/splash.c (C source), $out/splash.bin (binary record), $out/splash.hex" \
     "(Intel HEX) and $out/splash-preview.png (what the device shows)."

if [[ -n "$windows" ]]; then
  "$root/scripts/build-windows.sh"
fi

if [[ -n "$web" ]]; then
  "$root/scripts/build-web.sh"
  echo "To open the web page: ./scripts/serve-web.sh, then http://127.0.0.1:8028/ in a browser" \
       "(or serve build/web/site from any static web server)."
fi
