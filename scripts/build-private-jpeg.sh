#!/usr/bin/env bash
# Builds the JPEG library (release-6b interface) that the Linux libraries link as their
# own copy: position-independent, from the Debian source package behind the installed
# libjpeg62-turbo-dev (the same source as the Windows DLL's), with Debian's own build
# options and flags, and without the library's memory module: the converter supplies its
# own (decoders/jpeg_memory.cpp), and inside libzadsplash.so all of it stays hidden, so
# that a host's own use of the system JPEG library is left alone.
#
#   scripts/build-private-jpeg.sh        prints the prefix holding include/, lib/libjpeg.a
#                                        and objects/ (the archive's members, which the
#                                        static libzadsplash.a takes in)
#
# The result is cached under ${ZADSPLASH_DEPS_CACHE:-~/.cache/zadsplash}/private-jpeg, one
# folder per combination of source version, compiler, flags and build recipe; a cached
# build is reused without any download. CMake runs this script when it configures a
# native build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${ZADSPLASH_JOBS:-$(nproc)}"
compiler="${CC:-cc}"
log() { echo "build-private-jpeg: $*" >&2; }
source "$root/scripts/debian-sources.sh"

for tool in "$compiler" cmake ninja ar dpkg-source dpkg-buildflags apt-get nasm; do
  command -v "$tool" >/dev/null || { log "missing $tool (scripts/setup.sh installs it)"; exit 1; }
done

source_entry="$(installed_source libjpeg62-turbo-dev)"
# The flags of Debian's own build of the package (its debian/rules asks for every
# hardening option).
cflags="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CFLAGS)"
cppflags="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)"
# The folder-dependent prefix map names the build folder, not part of what is built.
cflags="$(sed -E 's/-f(file|debug)-prefix-map=[^ ]*//g' <<<"$cflags")"

recipe_hash="$(cat "${BASH_SOURCE[0]}" "$root/scripts/debian-sources.sh" | sha256sum | cut -c1-12)"
compiler_id="$("$compiler" -dumpfullversion -dumpversion | head -n1)-$("$compiler" -dumpmachine)"
key="$(printf '%s\n' "$source_entry" "$compiler_id" "$cflags" "$cppflags" "$recipe_hash" | sha256sum | cut -c1-16)"
cache="${ZADSPLASH_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zadsplash}/private-jpeg"
prefix="$cache/$key"
use_cached_build "$prefix"
begin_cached_build "$cache" "$prefix"
log "building $source_entry (position-independent, for the Linux libraries) in $work"
fetch_sources "$work" "$source_entry"

stage="$work/prefix"
# Debian's options (debian/rules: SIMD on, the defaults otherwise) for the static archive
# alone, position-independent so that it can go into the shared library.
cmake -S "$work/src/libjpeg-turbo" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_COMPILER="$compiler" -DCMAKE_C_FLAGS="$cflags $cppflags" \
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_INSTALL_LIBDIR="$stage/lib" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
  -DWITH_SIMD=ON -DREQUIRE_SIMD=ON >&2
cmake --build "$work/build" -j "$jobs" >&2
cmake --install "$work/build" >&2

# The library's own memory module goes: the converter's defines the same functions, and
# a build that lacked it should fail to link rather than fall back to this one.
archive="$stage/lib/libjpeg.a"
memory_module="$(ar t "$archive" | grep -E '^jmemnobs\.c\.o(bj)?$')" ||
  { log "the archive has no jmemnobs member to remove"; exit 1; }
ar d "$archive" "$memory_module"
duplicates="$(ar t "$archive" | sort | uniq -d)"
[[ -z "$duplicates" ]] || { log "archive members share names: $duplicates"; exit 1; }
mkdir -p "$stage/objects"
(cd "$stage/objects" && ar x "$archive")

# Only what the libraries link: headers, the archive and its members.
rm -rf "$stage/bin" "$stage/share" "$stage/lib/cmake" "$stage/lib/pkgconfig" "$stage/lib/libturbojpeg.a"
{ echo "built from ${fetched[*]}"; echo "with $compiler $compiler_id: $cflags $cppflags"; } >"$stage/.versions"
finish_cached_build "$stage" "$prefix"
echo "$prefix"
