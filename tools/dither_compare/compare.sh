#!/usr/bin/env bash
# Compares the library's dither modes with ImageMagick's and ffmpeg's on the system
# palette, side by side: photographs, gradients and logos fitted to screen sizes, each
# picture's record size (the 10-byte header and the run-length code, as the device stores
# it) and its blurred error against the source (blurred PSNR: linear light, the binomial
# 1 4 6 4 1 blur along each axis, sRGB values compared; convert/dither_quality.h), all
# measured by the library's own code (bench/dither_compare), the peers' pictures mapped
# onto the palette colour by colour. At budgets between the nearest colour's record and
# the full diffusion's, auto is set against the best-looking peer mode that fits.
#
#   tools/dither_compare/compare.sh [--sizes "320x240 800x480"] [--pictures "photo-coffee"]
#                                   [--write-doc docs/dithering.md] [--images-to docs]
#
# --write-doc: the tables, with the date, the versions and the command, go into the file
# between its "dither_compare" markers. --images-to: the README's pictures of the modes at
# one budget (photo-coffee at 320x240, the middle budget): docs/dither-none.png (the
# nearest colour), dither-ordered.png (the strongest ordered dither that fits),
# dither-fs.png (the full diffusion, over the budget), dither-auto.png, and the source as
# dither-source.jpg.
# Needs ImageMagick and ffmpeg (Debian's imagemagick and ffmpeg packages); the photographs
# and the wallpaper come from Debian packages too (python3-skimage's sample pictures,
# gnome-backgrounds' wallpapers), fetched with apt-get download into a cache
# ($ZADSPLASH_DITHER_CACHE, default ~/.cache/zadsplash/dither-compare) and unpacked, not
# installed. The project is built (Release) in build/bench or $ZADSPLASH_BENCH_BUILD; the
# work goes to $ZADSPLASH_DITHER_DIR (default build/bench/dither-compare). JOBS pictures
# are measured at once (default 4).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${ZADSPLASH_BENCH_BUILD:-$root/build/bench}"
work="${ZADSPLASH_DITHER_DIR:-$build/dither-compare}"
cache="${ZADSPLASH_DITHER_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zadsplash/dither-compare}"
sizes="320x240 480x272 800x480"
pictures="photo-astronaut photo-coffee photo-chelsea photo-rocket gradient-sky gradient-radial gradient-wallpaper logo-scikit logo-shapes"
doc=""
images=""
command_line="tools/dither_compare/compare.sh $*"

while [[ $# -gt 0 ]]; do
  case "$1" in
    --sizes) sizes="$2"; shift 2 ;;
    --pictures) pictures="$2"; shift 2 ;;
    --write-doc) doc="$2"; shift 2 ;;
    --images-to) images="$2"; shift 2 ;;
    -h|--help) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "compare.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

note() { echo "compare.sh: $*" >&2; }
for tool in convert ffmpeg apt-get dpkg-deb; do
  command -v "$tool" >/dev/null || { note "$tool is needed (apt-get install imagemagick ffmpeg)"; exit 1; }
done

# ---- Build ---------------------------------------------------------------------
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZADSPLASH_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target dither_compare make_test_image >/dev/null
measure="$build/bench/dither_compare"
mkdir -p "$work" "$cache"

# ---- Sources -------------------------------------------------------------------
# The Debian packages' pictures, unpacked once.
unpacked="$cache/unpacked"
if [[ ! -f "$unpacked/.done" ]]; then
  (cd "$cache" && apt-get download python3-skimage gnome-backgrounds 2>&1 | grep -v "^W: Download is performed unsandboxed" >&2 || true)
  mkdir -p "$unpacked"
  for deb in "$cache"/python3-skimage_*.deb "$cache"/gnome-backgrounds_*.deb; do dpkg-deb -x "$deb" "$unpacked"; done
  touch "$unpacked/.done"
fi
samples="$(dirname "$(find "$unpacked" -name astronaut.png | head -1)")"
backgrounds="$unpacked/usr/share/backgrounds/gnome"

# The full-size source of a picture, made once: the packages' files, or drawn.
source_of() {
  local name=$1 out="$work/sources/$1.png"
  mkdir -p "$work/sources"
  if [[ ! -f "$out" ]]; then
    case "$name" in
      photo-astronaut) convert "$samples/astronaut.png" "$out" ;;
      photo-coffee) convert "$samples/coffee.png" "$out" ;;
      photo-chelsea) convert "$samples/chelsea.png" "$out" ;;
      photo-rocket) convert "$samples/rocket.jpg" "$out" ;;
      gradient-sky) convert -size 1600x1000 gradient:'#1d4e89'-'#f6c28b' "$out" ;;
      gradient-radial) convert -size 1600x1000 radial-gradient:'#f0e0a0'-'#203060' "$out" ;;
      gradient-wallpaper) convert "$backgrounds/adwaita-l.webp" -resize 1600x1600 "$out" ;;
      logo-scikit) convert "$samples/logo.png" -background white -alpha remove -alpha off "$out" ;;
      logo-shapes)
        convert -size 1200x800 xc:'#D70A53' -fill '#FFFFFF' -draw "roundrectangle 200,200 1000,600 80,80" \
          -fill '#1E90FF' -draw "circle 600,400 600,250" -fill '#FFD700' -draw "polygon 520,470 600,300 680,470" "$out" ;;
      *) note "unknown picture $name"; exit 2 ;;
    esac
  fi
  echo "$out"
}

# The picture at a screen size as a device shows it: photographs and gradients fill the
# screen (scaled to cover it, the middle kept), logos fit it on white.
screen_picture() {
  local name=$1 size=$2 out=$3 source
  source="$(source_of "$name")"
  case "$name" in
    logo-*) convert "$source" -resize "$size" -background white -gravity center -extent "$size" -type TrueColor -depth 8 "$out" ;;
    *) convert "$source" -resize "$size^" -gravity center -extent "$size" -type TrueColor -depth 8 "$out" ;;
  esac
}

# The system palette as the map the peers remap onto; ffmpeg's takes 256 colours, so the
# last eight repeat black.
"$build/bench/make_test_image" palette "$work/palette.png"
convert "$work/palette.png" \( -size 8x1 xc:black \) +append -crop 16x1 +repage -append "$work/palette256.png"

# ---- One picture at one size ------------------------------------------------------
# Writes CASE/results: "tool mode record psnr" lines, then "budget NAME BYTES" and
# "auto NAME ..." lines.
measure_case() {
  local name=$1 size=$2 dir="$work/$1-$2"
  mkdir -p "$dir/peers"
  local ppm="$dir/source.ppm" results="$dir/results"
  screen_picture "$name" "$size" "$ppm"
  : >"$results"
  : >"$dir/foreign"
  "$measure" modes "$ppm" | sed 's/^/zadsplash /' >>"$results"
  # The peers' modes, each picture mapped onto the palette colour by colour and measured.
  peer() {
    local label=$1 file=$2
    "$measure" measure "$ppm" "$file" "$label" 2>>"$dir/foreign" >>"$results"
  }
  for dither in FloydSteinberg Riemersma None; do
    convert "$ppm" -dither "$dither" -remap "$work/palette.png" -depth 8 "$dir/peers/remap-$dither.ppm"
    peer "imagemagick -remap -dither $dither" "$dir/peers/remap-$dither.ppm"
  done
  for map in o8x8 o4x4 o2x2 h4x4a h8x8a; do
    convert "$ppm" -ordered-dither "$map,6" -depth 8 "$dir/peers/ordered-$map.ppm"
    peer "imagemagick -ordered-dither $map,6" "$dir/peers/ordered-$map.ppm"
  done
  for dither in none floyd_steinberg sierra2 sierra2_4a heckbert bayer:bayer_scale=0 bayer:bayer_scale=1 \
      bayer:bayer_scale=2 bayer:bayer_scale=3 bayer:bayer_scale=4 bayer:bayer_scale=5; do
    local file="$dir/peers/paletteuse-${dither//[:=]/-}.ppm"
    ffmpeg -v error -y -i "$ppm" -i "$work/palette256.png" -lavfi "paletteuse=dither=$dither" -pix_fmt rgb24 "$file"
    peer "ffmpeg paletteuse dither=$dither" "$file"
  done
  local none fs
  none="$(awk '$1 == "zadsplash" && $2 == "none" {print $3}' "$results")"
  fs="$(awk '$1 == "zadsplash" && $2 == "fs" && $3 == 100 {print $4}' "$results")"
  for part in quarter middle; do
    local budget
    if [[ $part == quarter ]]; then budget=$(( none + (fs - none) / 4 )); else budget=$(( (none + fs) / 2 )); fi
    echo "budget $part $budget" >>"$results"
    "$measure" auto "$ppm" "$budget" | sed "s/^auto/auto $part/" >>"$results"
  done
}
export -f measure_case screen_picture source_of note
export work measure samples backgrounds

cases=()
for name in $pictures; do
  source_of "$name" >/dev/null  # made before the cases that share it run at once
  for size in $sizes; do cases+=("$name $size"); done
done
printf '%s\n' "${cases[@]}" | xargs -P "${JOBS:-4}" -L 1 bash -c 'measure_case "$0" "$1"'

# ---- The tables -----------------------------------------------------------------
# Per case and budget: the nearest colour, the full diffusion, the best-looking peer
# mode whose record fits, auto; blurred PSNR in dB (higher is nearer), records in bytes.
table() {
  echo "| picture | size | budget | none | fs 100 | best peer that fits | auto | auto - peer |"
  echo "|---|---|---|---|---|---|---|---|"
  local name size part
  for name in $pictures; do
    for size in $sizes; do
      local results="$work/$name-$size/results"
      for part in quarter middle; do
        awk -v name="$name" -v size="$size" -v part="$part" '
          $1 == "zadsplash" && $2 == "none" { none = $3; nonePsnr = $4 }
          $1 == "zadsplash" && $2 == "fs" && $3 == 100 { fs = $4; fsPsnr = $5 }
          $1 == "budget" && $2 == part { budget = $3 }
          $1 == "imagemagick" || $1 == "ffmpeg" { peers[++n] = $0 }
          $1 == "auto" && $2 == part { auto = $3 " " $4; autoBytes = $5; autoPsnr = $6 }
          END {
            best = -1
            for (i = 1; i <= n; ++i) {
              k = split(peers[i], f, " ")
              bytes = f[k - 1]; psnr = f[k]
              label = f[1]; for (j = 2; j <= k - 2; ++j) label = label " " f[j]
              if (bytes <= budget && psnr > best) { best = psnr; bestLabel = label; bestBytes = bytes }
            }
            peer = best < 0 ? "none fits" : sprintf("%s: %d, %.2f", bestLabel, bestBytes, best)
            margin = best < 0 ? "" : sprintf("%+.2f", autoPsnr - best)
            printf "| %s | %s | %s %d | %d, %.2f | %d, %.2f | %s | %s: %d, %.2f | %s |\n", name, size, part, budget,
                   none, nonePsnr, fs, fsPsnr, peer, auto, autoBytes, autoPsnr, margin
          }' "$results"
      done
    done
  done
}
output="$(table)"
echo "$output"

# Cases where auto looks worse than the best peer that fits, or no better than none.
summary="$(echo "$output" | awk -F'|' 'NR > 2 {
  n++; margin = $9 + 0
  if ($9 ~ /[0-9]/) { if (margin < 0) worse++; if (low == "" || margin < low) low = margin; if (margin > high) high = margin }
  split($5, none, ","); split($8, auto, ","); over = auto[2] - none[2]
  if (over < 1) flat++; if (lowNone == "" || over < lowNone) lowNone = over; if (over > highNone) highNone = over
} END {
  printf "%d cases: auto below the best fitting peer in %d, less than 1 dB above none in %d; ", n, worse, flat
  printf "auto above the best fitting peer by %.2f to %.2f dB, above none by %.2f to %.2f dB\n", low, high, lowNone, highNone
}')"
echo "$summary"
for name in $pictures; do
  for size in $sizes; do
    if [[ -s "$work/$name-$size/foreign" ]]; then note "peer pictures with colours outside the palette: $work/$name-$size/foreign"; fi
  done
done

# ---- The README's pictures ------------------------------------------------------
if [[ -n "$images" ]]; then
  mkdir -p "$images"
  case_dir="$work/photo-coffee-320x240"
  [[ -f "$case_dir/results" ]] || measure_case photo-coffee 320x240
  budget="$(awk '$1 == "budget" && $2 == "middle" {print $3}' "$case_dir/results")"
  {
    echo "budget $budget"
    "$measure" fit "$case_dir/source.ppm" none "$budget" "$images/dither-none.png"
    "$measure" fit "$case_dir/source.ppm" ordered "$budget" "$images/dither-ordered.png"
    "$measure" map "$case_dir/source.ppm" fs 100 "$images/dither-fs.png"
    "$measure" auto "$case_dir/source.ppm" "$budget" "$images/dither-auto.png"
  } | tee "$work/readme-pictures"
  convert "$case_dir/source.ppm" -quality 90 "$images/dither-source.jpg"
fi

# ---- The document -----------------------------------------------------------------
if [[ -n "$doc" ]]; then
  versions="$(convert -version | head -1 | sed 's/^Version: //; s/ https.*//'); $(ffmpeg -version | head -1 | cut -d' ' -f1-3)"
  block="$(printf '%s\n' "<!-- dither_compare: begin -->" \
    "Made $(date -u +%Y-%m-%d) at commit $(git -C "$root" rev-parse --short HEAD) by \`$command_line\` ($versions)." "" \
    "$output" "" "$summary" "<!-- dither_compare: end -->")"
  if grep -q '<!-- dither_compare: begin -->' "$doc"; then
    BLOCK="$block" perl -0pi -e 's/<!-- dither_compare: begin -->.*?<!-- dither_compare: end -->/$ENV{BLOCK}/s' "$doc"
  else
    printf '\n%s\n' "$block" >>"$doc"
  fi
  note "wrote the tables into $doc"
fi
