#!/usr/bin/env bash
# The web page in headless Chromium: builds the site (scripts/build-web.sh), serves it on
# 127.0.0.1 (scripts/serve-web.sh), and has web/test/browser_test.js convert a table of
# images through the page, each result held against the native zadsplash of build/test
# (built here when missing). puppeteer-core comes from web/test/package-lock.json through
# npm ci, into build/web/npm. The screenshots and downloads stay in build/web/test.
#
# ZADSPLASH_CHROMIUM names the browser (default: chromium on PATH, Debian's). Needs the
# packages of scripts/debian-packages-web.txt, which scripts/test.sh installs, and node
# with npm: a machine without them fails here rather than skip the page.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
jobs="${ZADSPLASH_JOBS:-$(nproc)}"
chromium="${ZADSPLASH_CHROMIUM:-$(command -v chromium || true)}"
for tool in emcc node npm python3 "$chromium"; do
  if [[ -z "$tool" ]] || ! command -v "$tool" >/dev/null; then
    echo "The web page's test needs ${tool:-chromium} (scripts/test.sh installs scripts/debian-packages-web.txt; node and npm are the machine's)." >&2
    exit 1
  fi
done

"$root/scripts/build-web.sh"

native=build/test/zadsplash
if [[ ! -x "$native" ]]; then
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build/test -j "$jobs" --target zadsplash_cli
fi

# The pinned test packages, installed again only when the lock file changed.
npm_dir=build/web/npm
if ! cmp -s web/test/package-lock.json "$npm_dir/package-lock.json" || [[ ! -d "$npm_dir/node_modules" ]]; then
  rm -rf "$npm_dir"
  mkdir -p "$npm_dir"
  cp web/test/package.json web/test/package-lock.json "$npm_dir/"
  (cd "$npm_dir" && npm ci --no-audit --no-fund --ignore-scripts)
fi

artifacts=build/web/test
mkdir -p "$artifacts"
server_log="$artifacts/server.log"
"$root/scripts/serve-web.sh" 0 >"$server_log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
url=
for _ in $(seq 100); do
  url="$(sed -n 's/^Serving .* at \(http:[^ ]*\)$/\1/p' "$server_log")"
  [[ -n "$url" ]] && break
  kill -0 "$server" 2>/dev/null || { cat "$server_log" >&2; exit 1; }
  sleep 0.1
done
[[ -n "$url" ]] || { echo "The page's server did not start:" >&2; cat "$server_log" >&2; exit 1; }

ZADSPLASH_SITE_URL="$url" ZADSPLASH_NATIVE="$root/$native" ZADSPLASH_CHROMIUM="$chromium" \
  ZADSPLASH_NODE_MODULES="$root/$npm_dir/node_modules" ZADSPLASH_ARTIFACTS="$root/$artifacts" \
  ZADSPLASH_SOURCE="$root" node web/test/browser_test.js
