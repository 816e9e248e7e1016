#!/usr/bin/env bash
# Redraws docs/fit-dither-fs.png and docs/fit-dither-none.png, the README's pictures of
# --fit and --dither: a photograph-like 1920 x 1080 scene (sky gradient, sun, textured
# hills, drawn with ImageMagick and stored as JPEG) fitted to a 320 x 240 screen with and
# without error diffusion. Usage: tools/readme-fit-pictures.sh [ZADSPLASH]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
zadsplash="${1:-$root/build/test/zadsplash}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

convert -size 1920x1080 gradient:'#1d4e89'-'#f6c28b' \
  \( -size 1920x1080 xc:none -fill '#fff3b0' -draw "circle 1350,520 1350,430" -blur 0x6 \) -composite \
  \( -size 1920x1080 -seed 3 plasma:'#2f5d2f'-'#7a9a3a' -blur 0x1 \
     \( -size 1920x1080 xc:black -fill white \
        -draw "path 'M 0,700 Q 480,560 960,690 T 1920,640 L 1920,1080 L 0,1080 Z'" \) \
     -alpha off -compose copy_opacity -composite \) \
  -compose over -composite -quality 90 "$work/photo.jpg"

for mode in fs none; do
  "$zadsplash" convert "$work/photo.jpg" -o "$work/$mode.hex" --fit 320x240 --dither "$mode" \
    --preview "$root/docs/fit-dither-$mode.png"
done
