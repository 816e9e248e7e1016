#!/usr/bin/env bash
# Builds the web page: the library as a WebAssembly module (emscripten), over zlib, libpng,
# the JPEG library and giflib built for WebAssembly from their Debian source packages
# (scripts/build-wasm-deps.sh), and the page's own files from web/, into build/web/site/:
#
#   index.html, style.css, app.js      the page
#   zadsplash.js                       the JavaScript API (window.zadsplash)
#   worker.js, converter.js            the worker that converts, and its use of the module
#   zadsplash-wasm.js, .wasm           the module
#
#   scripts/build-web.sh [--threads]
#
# --threads builds the module with a second thread for the conversion; such a page must be
# served with the headers of scripts/serve-web.sh. The default, single-threaded page works
# from any static host. Needs emscripten (scripts/setup.sh installs it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${ZADSPLASH_JOBS:-$(nproc)}"
source "$root/scripts/wasm-node.sh"

threads=OFF
deps_args=()
case "${1:-}" in
  --threads) threads=ON; deps_args=(--threads) ;;
  "") ;;
  *) echo "build-web.sh: unknown argument $1" >&2; exit 2 ;;
esac

deps="$("$root/scripts/build-wasm-deps.sh" "${deps_args[@]}")"
build=build/web/wasm
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/wasm32-emscripten.cmake" \
  -DZADSPLASH_WASM_DEPS="$deps" -DZADSPLASH_WASM_THREADS="$threads" -DCMAKE_BUILD_TYPE=Release \
  -DZADSPLASH_BUILD_TESTS=OFF -DZADSPLASH_BUILD_BENCH=OFF -DZADSPLASH_BUILD_CLI=OFF
cmake --build "$build" -j "$jobs" --target zadsplash_web

site=build/web/site
rm -rf "$site"
mkdir -p "$site"
cp web/index.html web/style.css web/app.js web/zadsplash.js web/worker.js web/converter.js "$site/"
cp "$build/web/zadsplash-wasm.js" "$build/web/zadsplash-wasm.wasm" "$site/"
if [[ "$threads" == ON ]]; then
  # emscripten 3.1.6 starts each thread from a script of its own beside the module.
  cp "$build/web/zadsplash-wasm.worker.js" "$site/"
fi
echo "Built the web page in $site (wasm $(stat -c %s "$site/zadsplash-wasm.wasm") bytes)."
