#!/usr/bin/env bash
# Installs the Debian packages named in a package list (default: scripts/debian-packages.txt)
# that this machine does not have yet. Safe to run again: it does nothing when all are present.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
list="${1:-$here/debian-packages.txt}"

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done < "$list"

[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)

# A package named with an architecture (wine32:i386) needs that architecture enabled.
native="$(dpkg --print-architecture)"
for pkg in "${missing[@]}"; do
  [[ "$pkg" == *:* ]] || continue
  arch="${pkg##*:}"
  if [[ "$arch" != "$native" ]] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    echo "Enabling the package architecture $arch"
    "${sudo[@]}" dpkg --add-architecture "$arch"
  fi
done

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
