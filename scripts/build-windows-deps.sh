#!/usr/bin/env bash
# Builds the static libpng and JPEG library (release-6b interface) that the 32-bit Windows
# DLL links, from the Debian source packages of the very versions that the Linux build
# uses, so that both builds decode with the same library code. zlib comes ready-built
# from the cross toolchain's libz-mingw-w64-dev.
#
#   scripts/build-windows-deps.sh        prints the prefix holding include/ and lib/
#
# The result is cached under ${ZADSPLASH_DEPS_CACHE:-~/.cache/zadsplash/windows-deps}, one
# folder per combination of source versions, compiler and build recipe; a cached build is
# reused without any download. The sources are fetched with apt-get source through a
# private apt configuration made here from the machine's own package sources (each "deb"
# entry turned into "deb-src"), so the system's apt setup stays untouched.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
triple=i686-w64-mingw32
toolchain="$root/cmake/$triple.cmake"
jobs="${ZADSPLASH_JOBS:-$(nproc)}"
log() { echo "build-windows-deps: $*" >&2; }

for tool in "$triple-gcc" "$triple-g++" cmake ninja dpkg-source apt-get nasm; do
  command -v "$tool" >/dev/null || { log "missing $tool (scripts/setup.sh installs it)"; exit 1; }
done

# The source package and version behind each library that the Linux build links.
sources=()
for binary in libpng-dev libjpeg62-turbo-dev; do
  entry="$(dpkg-query -W -f='${source:Package}=${source:Version}' "$binary" 2>/dev/null)" ||
    { log "$binary is not installed"; exit 1; }
  sources+=("$entry")
done

recipe_hash="$(cat "${BASH_SOURCE[0]}" "$toolchain" | sha256sum | cut -c1-12)"
compiler="$("$triple-gcc" -dumpversion)-$("$triple-gcc" -dumpmachine)"
key="$(printf '%s\n' "${sources[@]}" "$compiler" "$recipe_hash" | sha256sum | cut -c1-16)"
cache="${ZADSPLASH_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zadsplash/windows-deps}"
prefix="$cache/$key"
if [[ -f "$prefix/.complete" ]]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
# Several checkouts on one machine share the cache: one builds, the others wait for it.
exec 9>"$cache/.lock"
flock 9
if [[ -f "$prefix/.complete" ]]; then
  echo "$prefix"
  exit 0
fi

# Under the lock no other build runs: what an interrupted build left behind can go.
rm -rf "$cache"/.work.*
work="$(mktemp -d "$cache/.work.XXXXXX")"
trap 'rm -rf "$work"' EXIT
log "building ${sources[*]} for $triple in $work"

# --- the private apt configuration -------------------------------------------------------
apt_dir="$work/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
eval "$(apt-config shell system_list Dir::Etc::sourcelist/f system_parts Dir::Etc::sourceparts/d)"
touch "$apt_dir/sources.list"
if [[ -f "$system_list" ]]; then
  sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$system_list" >"$apt_dir/sources.list"
fi
for file in "$system_parts"*.list "$system_parts"*.sources; do
  [[ -f "$file" ]] || continue
  case "$file" in
    *.list) sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$file" ;;
    *.sources) sed -E 's/^Types:.*$/Types: deb-src/' "$file" ;;
  esac >"$apt_dir/sources.list.d/$(basename "$file")"
done
cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::sourcelist "$apt_dir/sources.list";
Dir::Etc::sourceparts "$apt_dir/sources.list.d";
Dir::State "$apt_dir/state";
Dir::Cache "$apt_dir/cache";
APT::Sandbox::User "$(id -un)";
EOF
export APT_CONFIG="$apt_dir/apt.conf"
# A source without source packages only warns here; a package that cannot be found at
# all fails at apt-get source below.
apt-get update -qq >&2 || log "some package sources could not be read"

# --- fetch and unpack ------------------------------------------------------------------
src="$work/src"
mkdir -p "$src"
# Source versions that the package sources offer for a package, newest first.
offered_versions() {
  local sorted=() version i
  while read -r version; do
    for ((i = ${#sorted[@]}; i > 0; --i)); do
      dpkg --compare-versions "${sorted[i - 1]}" ge "$version" && break
      sorted[i]="${sorted[i - 1]}"
    done
    sorted[i]="$version"
  done < <(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u)
  printf '%s\n' "${sorted[@]}"
}

# The version that the Linux build uses if it can be had, else the newest that downloads
# (an archive may list a version whose files it no longer serves).
fetch_source() {
  local entry="$1" name="${1%%=*}" version
  (cd "$src" && apt-get source -qq --download-only "$entry" >&2) && return 0
  while read -r version; do
    [[ -n "$version" && "$name=$version" != "$entry" ]] || continue
    log "$entry cannot be fetched; trying $name=$version"
    rm -f "$src/${name}_"*
    (cd "$src" && apt-get source -qq --download-only "$name=$version" >&2) && return 0
  done < <(offered_versions "$name")
  log "no source of $name could be fetched"
  return 1
}

fetched=()
for entry in "${sources[@]}"; do
  name="${entry%%=*}"
  fetch_source "$entry"
  dsc="$(ls "$src/${name}_"*.dsc | head -n1)"
  fetched+=("$(basename "$dsc" .dsc)")
  log "unpacking $(basename "$dsc")"
  dpkg-source --no-check -x "$dsc" "$src/$name" >&2
done
unset APT_CONFIG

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

# Only what the DLL links: headers and static archives.
rm -rf "$stage/bin" "$stage/share" "$stage/lib/cmake" "$stage/lib/pkgconfig" "$stage/lib/libpng"
{ printf 'built from %s\n' "${fetched[@]}"; echo "with $triple-gcc $compiler"; } >"$stage/.versions"
touch "$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
log "cached in $prefix"
echo "$prefix"
