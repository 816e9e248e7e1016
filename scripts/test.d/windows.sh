#!/usr/bin/env bash
# The cross-built Windows DLL: its export and import tables, loading and unloading it
# under Wine, and its results compared byte for byte with the Linux build in build/test.
# Skipped, with a note, on a machine without the cross tools (scripts/setup.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
jobs="${ZADSPLASH_JOBS:-$(nproc)}"

for tool in i686-w64-mingw32-g++ i686-w64-mingw32-objdump wine nasm dpkg-source; do
  if ! command -v "$tool" >/dev/null; then
    echo "Skipping the Windows DLL tests: $tool is missing (scripts/setup.sh installs the cross tools)."
    exit 0
  fi
done

"$root/scripts/build-windows.sh" build/test
ctest --test-dir build/windows --output-on-failure -j "$jobs"
