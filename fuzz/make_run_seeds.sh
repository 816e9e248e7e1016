#!/usr/bin/env bash
# Writes the seed corpus of run_fuzzer: every image of the given folders (the decoder
# targets' seed corpora, the tests' fixture folders) behind the selector bytes that send
# it through the run as its own type into each output kind, through the type judged from
# its signature into an unknown kind, and over the input file itself.
#   fuzz/make_run_seeds.sh <corpus folder> <image folder>...
set -euo pipefail
if (( $# < 2 )); then
  echo "usage: $0 <corpus folder> <image folder>..." >&2
  exit 2
fi
out="$1"; shift
mkdir -p "$out"

# Image type from the file's signature: 0 BMP, 1 JPEG, 2 PNG, 3 for GIF and WebP (both
# reached through the selector's "from the signature"); nothing for other files.
image_type() {
  local magic
  magic="$(head -c 12 "$1" | od -An -tx1 | tr -d ' \n')"
  case "$magic" in
    424d*) echo 0 ;;
    ffd8*) echo 1 ;;
    89504e470d0a1a0a*) echo 2 ;;
    474946383761* | 474946383961*) echo 3 ;;
    52494646????????57454250) echo 3 ;;
  esac
}

# The selector byte: bits 0-1 type (3: from the signature), bits 2-3 kind (3: unknown),
# bit 4 output over the input, bit 5 once more from memory into a buffer.
seed() {
  local selector="$1" image="$2" name="$3"
  { printf "\\x$(printf %02x "$selector")"; cat "$image"; } > "$out/$name"
}

count=0
for folder in "$@"; do
  while IFS= read -r -d '' image; do
    type="$(image_type "$image")"
    [[ -n "$type" ]] || continue
    base="$(basename "$image")"; base="${base%.*}"
    for kind in 0 1 2; do
      seed $(( type | kind << 2 )) "$image" "${count}-t${type}-k${kind}-${base}"
    done
    seed $(( 3 | 3 << 2 )) "$image" "${count}-sniff-unknown-${base}"
    seed $(( type | 1 << 2 | 1 << 4 )) "$image" "${count}-t${type}-over-${base}"
    seed $(( 3 | 2 << 2 | 1 << 5 )) "$image" "${count}-sniff-memory-${base}"
    count=$((count + 1))
  done < <(find "$folder" -type f -size -256k -print0)
done
echo "$count images, $(ls "$out" | wc -l) seeds in $out"
