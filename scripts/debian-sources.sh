# Sourced by the scripts that build libraries from Debian source packages
# (build-windows-deps.sh, build-private-jpeg.sh): the source package behind an installed
# package, a cache of finished builds that several checkouts share, and fetching and
# unpacking sources through a private apt configuration made from the machine's own
# package sources (each "deb" entry turned into "deb-src"), so that the system's apt
# setup stays untouched. The sourcing script defines log().

# The source package and version behind an installed binary package, as name=version.
installed_source() {
  dpkg-query -W -f='${source:Package}=${source:Version}' "$1" 2>/dev/null ||
    { log "$1 is not installed (scripts/setup.sh installs it)"; return 1; }
}

# Prints the cached prefix and ends the script when the build is there already.
use_cached_build() {
  if [[ -f "$1/.complete" ]]; then
    echo "$1"
    exit 0
  fi
}

# Takes the cache's lock (held until the script ends), then checks for the build again:
# several checkouts on one machine share the cache, one builds and the others wait for it.
# Sets work to a fresh folder in the cache, removed when the script ends.
begin_cached_build() {
  local cache="$1" prefix="$2"
  mkdir -p "$cache"
  exec 9>"$cache/.lock"
  flock 9
  use_cached_build "$prefix"
  # Under the lock no other build runs: what an interrupted build left behind can go.
  rm -rf "$cache"/.work.*
  work="$(mktemp -d "$cache/.work.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
}

# Moves a finished build from stage to prefix and marks it complete.
finish_cached_build() {
  local stage="$1" prefix="$2"
  touch "$stage/.complete"
  rm -rf "$prefix"
  mv "$stage" "$prefix"
  log "cached in $prefix"
}

# libwebp's decoder (libwebpdecoder, without the encoder) and its demuxer, built from the
# source folder webp_src in build and put as static archives and headers into stage,
# without threads of its own (the converter asks for none). The rest of the arguments is
# the configure command (cmake, or emcmake cmake) with the target's own cache entries.
build_webp_decoder() {
  local webp_src="$1" build="$2" stage="$3" jobs="$4"
  shift 4
  "$@" -S "$webp_src" -B "$build" -DBUILD_SHARED_LIBS=OFF -DWEBP_USE_THREAD=OFF -DWEBP_BUILD_ANIM_UTILS=OFF \
    -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
    -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF \
    -DWEBP_BUILD_EXTRAS=OFF >&2
  cmake --build "$build" -j "$jobs" --target webpdecoder webpdemux >&2
  cp "$build/libwebpdecoder.a" "$build/libwebpdemux.a" "$stage/lib/"
  mkdir -p "$stage/include/webp"
  cp "$webp_src/src/webp/decode.h" "$webp_src/src/webp/demux.h" "$webp_src/src/webp/mux_types.h" \
    "$webp_src/src/webp/types.h" "$stage/include/webp/"
}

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

# The version named in entry (name=version) if it can be had, else the newest that
# downloads (an archive may list a version whose files it no longer serves).
fetch_source() {
  local entry="$1" src="$2" name="${1%%=*}" version
  (cd "$src" && apt-get source -qq --download-only "$entry" >&2) && return 0
  while read -r version; do
    [[ -n "$version" && "$name=$version" != "$entry" ]] || continue
    log "$entry cannot be fetched; trying $name=$version"
    rm -f "$src/${name}_"*
    (cd "$src" && apt-get source -qq --download-only "$name=$version" >&2) && return 0
  done < <(offered_versions "$name")
  log "no source of $name could be fetched: the machine's package sources (read as deb-src," \
      "through the network) offer none that downloads"
  return 1
}

# fetch_sources WORK ENTRY...: fetches each source package (name=version) and unpacks it
# into WORK/src/NAME. Sets fetched to the unpacked packages' name_version.
fetch_sources() {
  local work="$1" entry name dsc file system_list system_parts
  shift
  local apt_dir="$work/apt" src="$work/src"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$src"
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
  # all fails in fetch_source.
  apt-get update -qq >&2 || log "some package sources could not be read"

  fetched=()
  for entry in "$@"; do
    name="${entry%%=*}"
    fetch_source "$entry" "$src" || { unset APT_CONFIG; return 1; }
    dsc="$(ls "$src/${name}_"*.dsc | head -n1)"
    fetched+=("$(basename "$dsc" .dsc)")
    log "unpacking $(basename "$dsc")"
    dpkg-source --no-check -x "$dsc" "$src/$name" >&2
  done
  unset APT_CONFIG
}
