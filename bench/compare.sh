#!/usr/bin/env bash
# Times whole-process conversions side by side, in one run:
#   zadsplash convert IMAGE -o OUT.hex        (this project, exact, into Intel HEX)
#   decode_only IMAGE                         (the decoding floor: the same libraries
#                                              driven with the decoders' settings)
#   ImageMagick: convert IMAGE -dither FloydSteinberg -remap palette.png OUT.bmp
#   Pillow:      Image.quantize(palette=..., dither=FLOYDSTEINBERG), saved as BMP
# on generated test images (by default photographic content as PNG RGB, PNG RGBA,
# 24-bit BMP, baseline and progressive JPEG at 320x240, 800x480, 1920x1080 and
# 4096x4096; gradient and line-art content on request), and prints medians, ratios,
# peak memory, whether each cell meets the speed targets (at least 1.5 times Pillow's
# speed and 4 times ImageMagick's; for PNG and JPEG from 1920x1080 on, at most 1.5 times
# the time of decoding alone) and how the cost grows with the pixel count.
#
#   bench/compare.sh [--quick] [--runs N] [--contents "photographic lineart"]
#                    [--formats "png-rgb jpeg-baseline"] [--sizes "1920x1080"]
#                    [--write-doc FILE]
#
# --quick: photographic PNG RGB and baseline JPEG at 1920x1080 and 4096x4096.
# --write-doc: the table, with the date, the machine, the commit and the command, goes
# into FILE (docs/performance.md) between its "compare.sh" markers, replacing what
# stood there (appended, with the markers, when it has none). The project is built
# (Release) in build/bench, or in $ZADSPLASH_BENCH_BUILD; images and outputs go to
# $ZADSPLASH_COMPARE_DIR (default build/bench/compare). A tool that is not installed is
# skipped and named. Needs hyperfine for the timings (else a plain timing loop) and
# GNU time (/usr/bin/time) for peak memory.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZADSPLASH_BENCH_BUILD:-$root/build/bench}"
work="${ZADSPLASH_COMPARE_DIR:-$build/compare}"
runs=10
contents="photographic"
formats="png-rgb png-rgba bmp24 jpeg-baseline jpeg-progressive"
sizes="320x240 800x480 1920x1080 4096x4096"
doc=""
command_line="bench/compare.sh $*"

while [[ $# -gt 0 ]]; do
  case "$1" in
    --quick) contents="photographic"; formats="png-rgb jpeg-baseline"; sizes="1920x1080 4096x4096"; shift ;;
    --write-doc) doc="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --contents) contents="$2"; shift 2 ;;
    --formats) formats="$2"; shift 2 ;;
    --sizes) sizes="$2"; shift 2 ;;
    -h|--help) sed -n '2,27p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "compare.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

note() { echo "compare.sh: $*" >&2; }

# ---- Build ---------------------------------------------------------------------
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZADSPLASH_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${ZADSPLASH_JOBS:-4}" --target make_test_image decode_only >/dev/null
generator="$build/bench/make_test_image"
decoder="$build/bench/decode_only"
zadsplash=""
if cmake --build "$build" -j "${ZADSPLASH_JOBS:-4}" --target zadsplash_cli >/dev/null 2>&1 &&
   [[ -x "$build/zadsplash" ]] && "$build/zadsplash" convert --help >/dev/null 2>&1; then
  zadsplash="$build/zadsplash"
else
  note "zadsplash convert is not available in this tree: its column is left out"
fi

# ---- Other tools ---------------------------------------------------------------
magick=""
for candidate in /usr/bin/convert-im6.q16 /usr/bin/convert "$(command -v convert || true)"; do
  if [[ -n "$candidate" && -x "$candidate" ]] && "$candidate" -version 2>/dev/null | grep -q ImageMagick; then
    magick="$candidate"
    break
  fi
done
[[ -n "$magick" ]] || note "ImageMagick (convert) is not installed: its column is left out"

pillow=""
for candidate in /usr/bin/python3 "$(command -v python3 || true)"; do
  if [[ -n "$candidate" && -x "$candidate" ]] && "$candidate" -c "import PIL" 2>/dev/null; then
    pillow="$candidate"
    break
  fi
done
[[ -n "$pillow" ]] || note "Pillow (python3-pil) is not installed: its column is left out"

# Any Python 3 reads hyperfine's results.
python=""
for candidate in "$pillow" /usr/bin/python3 "$(command -v python3 || true)"; do
  if [[ -n "$candidate" && -x "$candidate" ]]; then python="$candidate"; break; fi
done
[[ -n "$python" ]] || { note "python3 is needed to read the timings"; exit 1; }

hyperfine="$(command -v hyperfine || true)"
[[ -n "$hyperfine" ]] || note "hyperfine is not installed: a plain timing loop measures instead"
gnutime=""
if [[ -x /usr/bin/time ]] && /usr/bin/time -v true >/dev/null 2>&1; then gnutime=/usr/bin/time; fi
[[ -n "$gnutime" ]] || note "GNU time (/usr/bin/time -v) is not installed: peak memory is left out"

# ---- Images ----------------------------------------------------------------------
mkdir -p "$work/images" "$work/out"
palette="$work/images/palette.png"
[[ -s "$palette" ]] || "$generator" palette "$palette"
cat > "$work/pillow_fs.py" <<'EOF'
import sys
from PIL import Image
source = Image.open(sys.argv[2]).convert("RGB")
entries = [channel for pixel in source.getdata() for channel in pixel]
palette = Image.new("P", (1, 1))
palette.putpalette(entries + entries[:3] * (256 - len(entries) // 3))
image = Image.open(sys.argv[1]).convert("RGB")
image.quantize(palette=palette, dither=Image.Dither.FLOYDSTEINBERG).save(sys.argv[3])
EOF

extension() {
  case "$1" in
    png-*) echo png ;;
    bmp24) echo bmp ;;
    jpeg-*) echo jpg ;;
  esac
}

# ---- Measuring -------------------------------------------------------------------
# Median wall time in milliseconds of a command run in the output folder.
median_ms() {
  local json="$work/out/timing.json" command
  if [[ -n "$hyperfine" ]]; then
    command=$(printf '%q ' "$@")
    (cd "$work/out" && "$hyperfine" -N --warmup 1 --runs "$runs" --export-json "$json" -- "$command" \
       >/dev/null 2>&1) || { echo "failed"; return; }
    "$python" -c 'import json,sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["median"] * 1000))' "$json"
  else
    local times=() i start end
    for ((i = 0; i < runs; ++i)); do
      start=$(date +%s%N)
      (cd "$work/out" && "$@" >/dev/null 2>&1) || { echo "failed"; return; }
      end=$(date +%s%N)
      times+=($(( (end - start) / 1000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f\n", t[int((NR + 1) / 2)] / 1000 }'
  fi
}

# Peak resident memory in MB of one run.
peak_mb() {
  [[ -n "$gnutime" ]] || { echo "-"; return; }
  local kb
  kb=$(cd "$work/out" && "$gnutime" -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }')
  [[ -n "$kb" ]] && awk -v kb="$kb" 'BEGIN { printf "%.1f\n", kb / 1024 }' || echo "-"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else printf "-" }'; }

results="$work/results.tsv"
: > "$results"
# The targets a cell must meet: "ok" or what it misses.
verdict() {
  local format="$1" pixels="$2" zad="$3" dec="$4" im="$5" pil="$6"
  awk -v f="$format" -v px="$pixels" -v z="$zad" -v d="$dec" -v i="$im" -v p="$pil" 'BEGIN {
    if (z + 0 <= 0) { print "-"; exit }
    miss = ""
    if (p + 0 > 0 && p / z < 1.5) miss = miss " pil<1.5"
    if (i + 0 > 0 && i / z < 4) miss = miss " im<4"
    if (f !~ /^bmp/ && px >= 1920 * 1080 && d + 0 > 0 && z / d > 1.5) miss = miss " dec>1.5"
    print (miss == "" ? "ok" : substr(miss, 2))
  }'
}

table="$work/table.md"
{
  echo "| image (photographic unless named) | zadsplash | decode only | ImageMagick | Pillow | zadsplash peak | targets |"
  echo "|---|---|---|---|---|---|---|"
} > "$table"
printf '%-34s %9s %9s %7s %9s %7s %9s %7s | %8s %8s %8s %8s %6s | %s\n' \
  image zad_ms dec_ms z/dec im_ms im/z pil_ms pil/z zad_MB dec_MB im_MB pil_MB B/px targets
for content in $contents; do
  for format in $formats; do
    for size in $sizes; do
      width=${size%x*}
      height=${size#*x}
      name="$content-$format-$size.$(extension "$format")"
      image="$work/images/$name"
      [[ -s "$image" ]] || "$generator" "$content" "$width" "$height" "$format" "$image"

      zad_ms="-"; zad_mb="-"; bpp="-"
      if [[ -n "$zadsplash" ]]; then
        zad_ms=$(median_ms "$zadsplash" convert "$image" -o "$work/out/out.hex")
        zad_mb=$(peak_mb "$zadsplash" convert "$image" -o "$work/out/out.hex")
        bpp=$(awk -v mb="$zad_mb" -v px="$((width * height))" 'BEGIN { if (mb + 0 > 0) printf "%.2f", mb * 1048576 / px; else printf "-" }')
      fi
      dec_ms=$(median_ms "$decoder" "$image")
      dec_mb=$(peak_mb "$decoder" "$image")
      im_ms="-"; im_mb="-"
      if [[ -n "$magick" ]]; then
        im_ms=$(median_ms "$magick" "$image" -dither FloydSteinberg -remap "$palette" "$work/out/magick.bmp")
        im_mb=$(peak_mb "$magick" "$image" -dither FloydSteinberg -remap "$palette" "$work/out/magick.bmp")
      fi
      pil_ms="-"; pil_mb="-"
      if [[ -n "$pillow" ]]; then
        pil_ms=$(median_ms "$pillow" "$work/pillow_fs.py" "$image" "$palette" "$work/out/pillow.bmp")
        pil_mb=$(peak_mb "$pillow" "$work/pillow_fs.py" "$image" "$palette" "$work/out/pillow.bmp")
      fi
      targets=$(verdict "$format" "$((width * height))" "$zad_ms" "$dec_ms" "$im_ms" "$pil_ms")
      printf '%-34s %9s %9s %7s %9s %7s %9s %7s | %8s %8s %8s %8s %6s | %s\n' "$name" \
        "$zad_ms" "$dec_ms" "$(ratio "$zad_ms" "$dec_ms")" "$im_ms" "$(ratio "$im_ms" "$zad_ms")" \
        "$pil_ms" "$(ratio "$pil_ms" "$zad_ms")" "$zad_mb" "$dec_mb" "$im_mb" "$pil_mb" "$bpp" "$targets"
      label="$format $width × $height"
      [[ "$content" == photographic ]] || label="$content $label"
      printf '| %s | %s ms | %s ms (%s ×) | %s ms (%s ×) | %s ms (%s ×) | %s MB | %s |\n' "$label" \
        "$zad_ms" "$dec_ms" "$(ratio "$zad_ms" "$dec_ms")" "$im_ms" "$(ratio "$im_ms" "$zad_ms")" \
        "$pil_ms" "$(ratio "$pil_ms" "$zad_ms")" "$zad_mb" "$targets" >> "$table"
      printf '%s\t%s\t%s\t%s\t%s\n' "$content-$format" "$size" "$((width * height))" "$zad_ms" "$dec_ms" >> "$results"
    done
  done
done

# ---- Growth with the pixel count -------------------------------------------------
# For every image kind measured at two sizes: the time ratio over the pixel ratio
# (1.00 is exactly linear).
echo
echo "growth with the pixel count (time ratio / pixel ratio, largest size against smallest):"
awk -F'\t' '
  $4 != "-" && $4 != "failed" {
    if (!($1 in small) || $3 < smallPx[$1]) { small[$1] = $4; smallPx[$1] = $3; smallSize[$1] = $2 }
    if (!($1 in large) || $3 > largePx[$1]) { large[$1] = $4; largePx[$1] = $3; largeSize[$1] = $2 }
  }
  END {
    for (kind in small) if (largePx[kind] > smallPx[kind]) {
      printf "  %-30s %s -> %s: %.2f\n", kind, smallSize[kind], largeSize[kind],
             (large[kind] / small[kind]) / (largePx[kind] / smallPx[kind])
    }
  }' "$results" | sort

# ---- The document ----------------------------------------------------------------
if [[ -n "$doc" ]]; then
  machine="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n1)"
  section="$work/section.md"
  {
    echo "<!-- compare.sh begin: written by bench/compare.sh --write-doc; edit the script, not this part -->"
    echo "### Whole processes side by side"
    echo
    echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on ${machine:-an unnamed processor} ($(nproc) cores) at commit"
    echo "$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown), with \`${command_line}\`: medians of $runs runs"
    echo "each (hyperfine), \`zadsplash convert IMAGE -o OUT.hex\` against decoding alone (the same"
    echo "libraries driven with the decoders' settings), ImageMagick's \`-dither FloydSteinberg -remap\`"
    echo "and Pillow's \`quantize(palette=..., dither=FLOYDSTEINBERG)\` onto the same palette. The"
    echo "ratios are the other's time over zadsplash's (decode only: zadsplash's over decoding's)."
    echo "Targets: at least 1.5 times Pillow's speed (\`pil<1.5\` where not), 4 times ImageMagick's"
    echo "(\`im<4\`), and for PNG and JPEG from 1920 × 1080 on at most 1.5 times decoding alone"
    echo "(\`dec>1.5\`)."
    echo
    cat "$table"
    echo "<!-- compare.sh end -->"
  } > "$section"
  touch "$doc"
  "$python" - "$doc" "$section" <<'PYTHON'
import re, sys
doc, section = sys.argv[1], open(sys.argv[2]).read()
text = open(doc).read()
pattern = re.compile(r"<!-- compare.sh begin.*?<!-- compare.sh end -->\n?", re.S)
if pattern.search(text):
    text = pattern.sub(lambda _: section, text, count=1)
else:
    text = text.rstrip("\n") + "\n\n" + section
open(doc, "w").write(text)
PYTHON
  note "wrote the table into $doc"
fi
