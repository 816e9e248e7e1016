#!/usr/bin/env bash
# Serves the built web page (scripts/build-web.sh) on this machine only, at 127.0.0.1:
#
#   scripts/serve-web.sh [PORT] [SITE]     PORT default 8028 (0: any free port), SITE build/web/site
#
# and prints "Serving SITE at http://127.0.0.1:PORT/" once it listens. Every answer carries
# the headers that make the page cross-origin isolated (COOP same-origin, COEP
# require-corp), which the threaded build (build-web.sh --threads) needs; the default
# single-threaded page works from any static host without them. Ends on Ctrl-C.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
port="${1:-8028}"
site="${2:-$root/build/web/site}"
[[ -f "$site/index.html" ]] || { echo "serve-web.sh: no page in $site (scripts/build-web.sh builds it)" >&2; exit 1; }
exec python3 - "$port" "$site" <<'PYTHON'
import functools
import http.server
import sys

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass

port, site = int(sys.argv[1]), sys.argv[2]
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=site))
print(f"Serving {site} at http://127.0.0.1:{server.server_address[1]}/", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PYTHON
