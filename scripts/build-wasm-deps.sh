#!/usr/bin/env bash
# Builds zlib, libpng, the JPEG library (release-6b interface), giflib and libwebp (its
# decoder and demuxer) for WebAssembly
# with emscripten, as static archives, from the Debian source packages of the very versions
# that the Linux build uses, so that the web page decodes with the same library code.
#
#   scripts/build-wasm-deps.sh [--threads]    prints the prefix holding include/ and lib/
#
# --threads builds them with -pthread, for the threaded build (every object of a threaded
# module must be; the default build has no threads).
#
# The result is cached under ${ZADSPLASH_WASM_DEPS_CACHE:-~/.cache/zadsplash/wasm-deps},
# one folder per combination of source versions, compiler, threads and build recipe; a
# cached build is reused without any download. The sources are fetched with apt-get source
# through a private apt configuration (scripts/debian-sources.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${ZADSPLASH_JOBS:-$(nproc)}"
log() { echo "build-wasm-deps: $*" >&2; }
source "$root/scripts/debian-sources.sh"
source "$root/scripts/wasm-node.sh"

threads=
case "${1:-}" in
  --threads) threads=1 ;;
  "") ;;
  *) log "unknown argument $1"; exit 2 ;;
esac

for tool in emcc emar emcmake emconfigure emmake cmake ninja make dpkg-source apt-get; do
  command -v "$tool" >/dev/null || { log "missing $tool (scripts/setup.sh installs it)"; exit 1; }
done

# The source package and version behind each library that the Linux build links.
sources=()
for binary in zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev; do
  sources+=("$(installed_source "$binary")")
done

cflags="-O2${threads:+ -pthread}"
recipe_hash="$(cat "${BASH_SOURCE[0]}" "$root/scripts/debian-sources.sh" "$root/scripts/wasm-node.sh" | sha256sum | cut -c1-12)"
compiler="$(emcc --version | head -n1)"
key="$(printf '%s\n' "${sources[@]}" "$compiler" "$cflags" "$recipe_hash" | sha256sum | cut -c1-16)"
cache="${ZADSPLASH_WASM_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zadsplash/wasm-deps}"
prefix="$cache/$key"
use_cached_build "$prefix"
begin_cached_build "$cache" "$prefix"
log "building ${sources[*]} for WebAssembly ($cflags) in $work"
fetch_sources "$work" "${sources[@]}"
src="$work/src"

# --- build -----------------------------------------------------------------------------
stage="$work/prefix"
mkdir -p "$stage/include" "$stage/lib"
# CMake's try_run checks (the JPEG library's word sizes) run their programs under node.
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$cflags -DNDEBUG"
        -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wasm-node.sh"
        -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_INSTALL_LIBDIR="$stage/lib")

# zlib through its own configure script: its CMake file in this source builds only a
# shared library's worth of targets for emscripten.
(cd "$src/zlib" && CFLAGS="$cflags" emconfigure ./configure --static --prefix="$stage" >&2 &&
  emmake make -j "$jobs" libz.a >&2)
cp "$src/zlib/libz.a" "$stage/lib/"
cp "$src/zlib/zlib.h" "$src/zlib/zconf.h" "$stage/include/"

# The JPEG library with the release-6b interface (the default) and arithmetic decoding,
# without SIMD code (none for WebAssembly). Its memory module is the converter's own
# (decoders/jpeg_memory.cpp): the library's default one is taken out of the archive.
emcmake cmake -S "$src/libjpeg-turbo" -B "$work/build-jpeg" "${common[@]}" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
  -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF -DWITH_ARITH_DEC=ON -DWITH_SIMD=OFF >&2
cmake --build "$work/build-jpeg" -j "$jobs" >&2
cmake --install "$work/build-jpeg" >&2
memory_module="$(emar t "$stage/lib/libjpeg.a" | grep -E '^jmemnobs\.c\.o(bj)?$')" ||
  { log "the JPEG archive has no jmemnobs member to remove"; exit 1; }
emar d "$stage/lib/libjpeg.a" "$memory_module"

emcmake cmake -S "$src/libpng1.6" -B "$work/build-png" "${common[@]}" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_FRAMEWORK=OFF \
  -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON \
  -DZLIB_INCLUDE_DIR="$stage/include" -DZLIB_LIBRARY="$stage/lib/libz.a" >&2
cmake --build "$work/build-png" -j "$jobs" >&2
cmake --install "$work/build-png" >&2

# giflib has a plain makefile for the host: its library's sources (the makefile's SOURCES)
# are compiled here.
gif_src="$src/giflib"
gif_objects=()
for unit in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
  # shellcheck disable=SC2086
  emcc $cflags -Wno-unused-result -c "$gif_src/$unit.c" -I"$gif_src" -o "$work/gif-$unit.o" >&2
  gif_objects+=("$work/gif-$unit.o")
done
emar rcs "$stage/lib/libgif.a" "${gif_objects[@]}"
cp "$gif_src/gif_lib.h" "$stage/include/"

# libwebp without SIMD code (its x86 code has no WebAssembly form).
build_webp_decoder "$src/libwebp" "$work/build-webp" "$stage" "$jobs" emcmake cmake "${common[@]}" \
  -DWEBP_ENABLE_SIMD=OFF

# Only what the library links: headers and static archives.
rm -rf "$stage/bin" "$stage/share" "$stage/lib/cmake" "$stage/lib/pkgconfig" "$stage/lib/libpng"
{ printf 'built from %s\n' "${fetched[@]}"; echo "with $compiler: $cflags"; } >"$stage/.versions"
finish_cached_build "$stage" "$prefix"
echo "$prefix"
