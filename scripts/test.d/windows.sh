#!/usr/bin/env bash
# The cross-built Windows DLL: its export and import tables, loading and unloading it
# under Wine, and its results compared byte for byte with the Linux build in build/test.
# Needs the cross tools and Wine (scripts/debian-packages-windows.txt), which scripts/test.sh
# and scripts/setup.sh install: a machine without them fails here rather than skip the DLL.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
jobs="${ZADSPLASH_JOBS:-$(nproc)}"

for tool in i686-w64-mingw32-g++ i686-w64-mingw32-objdump wine nasm dpkg-source; do
  if ! command -v "$tool" >/dev/null; then
    echo "The Windows DLL tests need $tool (scripts/test.sh installs the cross tools of scripts/debian-packages-windows.txt)." >&2
    exit 1
  fi
done

"$root/scripts/build-windows.sh" build/test
ctest --test-dir build/windows --output-on-failure -j "$jobs"
