#!/usr/bin/env bash
# Builds the static libpng, JPEG library (release-6b interface), giflib and libwebp (its
# decoder and demuxer) that the 32-bit Windows DLL links, from the Debian source packages of
# the very versions that the Linux build uses, so that both builds decode with the same
# library code. zlib comes ready-built
# from the cross toolchain's libz-mingw-w64-dev.
#
#   scripts/build-windows-deps.sh        prints the prefix holding include/ and lib/
#
# The result is cached under ${ZADSPLASH_DEPS_CACHE:-~/.cache/zadsplash/windows-deps}, one
# folder per combination of source versions, compiler and build recipe; a cached build is
# reused without any download. The sources are fetched with apt-get source through a
# private apt configuration (scripts/debian-sources.sh), so the system's apt setup stays
# untouched.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
triple=i686-w64-mingw32
toolchain="$root/cmake/$triple.cmake"
jobs="${ZADSPLASH_JOBS:-$(nproc)}"
log() { echo "build-windows-deps: $*" >&2; }
source "$root/scripts/debian-sources.sh"

for tool in "$triple-gcc" "$triple-g++" cmake ninja dpkg-source apt-get nasm; do
  command -v "$tool" >/dev/null || { log "missing $tool (scripts/setup.sh installs it)"; exit 1; }
done

# The source package and version behind each library that the Linux build links.
sources=()
for binary in libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev; do
  sources+=("$(installed_source "$binary")")
done

recipe_hash="$(cat "${BASH_SOURCE[0]}" "$root/scripts/debian-sources.sh" "$toolchain" | sha256sum | cut -c1-12)"
compiler="$("$triple-gcc" -dumpversion)-$("$triple-gcc" -dumpmachine)"
key="$(printf '%s\n' "${sources[@]}" "$compiler" "$recipe_hash" | sha256sum | cut -c1-16)"
cache="${ZADSPLASH_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zadsplash/windows-deps}"
prefix="$cache/$key"
use_cached_build "$prefix"
begin_cached_build "$cache" "$prefix"
log "building ${sources[*]} for $triple in $work"
fetch_sources "$work" "${sources[@]}"
src="$work/src"

# --- build -----------------------------------------------------------------------------
stage="$work/prefix"
zlib_root="$(dirname "$(command -v "$triple-gcc")")/../$triple"
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_INSTALL_LIBDIR="$stage/lib")

# The JPEG library with the release-6b interface (the default), arithmetic decoding
# included, and its SIMD code as in the Linux package.
cmake -S "$src/libjpeg-turbo" -B "$work/build-jpeg" "${common[@]}" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF \
  -DWITH_ARITH_DEC=ON -DWITH_SIMD=ON -DREQUIRE_SIMD=ON >&2
cmake --build "$work/build-jpeg" -j "$jobs" >&2
cmake --install "$work/build-jpeg" >&2

cmake -S "$src/libpng1.6" -B "$work/build-png" "${common[@]}" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_FRAMEWORK=OFF \
  -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON \
  -DZLIB_INCLUDE_DIR="$zlib_root/include" -DZLIB_LIBRARY="$zlib_root/lib/libz.a" >&2
cmake --build "$work/build-png" -j "$jobs" >&2
cmake --install "$work/build-png" >&2

# giflib has a plain makefile for the host: its library's sources (the makefile's SOURCES)
# are compiled here.
gif_src="$src/giflib"
gif_objects=()
for unit in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
  "$triple-gcc" -O2 -Wno-unused-result -c "$gif_src/$unit.c" -I"$gif_src" -o "$work/gif-$unit.o" >&2
  gif_objects+=("$work/gif-$unit.o")
done
"$triple-ar" rcs "$stage/lib/libgif.a" "${gif_objects[@]}"
cp "$gif_src/gif_lib.h" "$stage/include/"

# libwebp with its SIMD code chosen at run time, as in the Linux package.
build_webp_decoder "$src/libwebp" "$work/build-webp" "$stage" "$jobs" cmake "${common[@]}" -DWEBP_ENABLE_SIMD=ON

# Only what the DLL links: headers and static archives.
rm -rf "$stage/bin" "$stage/share" "$stage/lib/cmake" "$stage/lib/pkgconfig" "$stage/lib/libpng"
{ printf 'built from %s\n' "${fetched[@]}"; echo "with $triple-gcc $compiler"; } >"$stage/.versions"
finish_cached_build "$stage" "$prefix"
echo "$prefix"
