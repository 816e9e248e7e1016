#!/usr/bin/env bash
# Runs node the way this machine's emscripten (Debian's, 3.1.6) needs it, for its own tools
# and for the programs it builds: the compiler's JavaScript passes load their modules from
# Debian's node module folder, which a Node.js that is not Debian's own does not search;
# and the programs' start-up code fetches their .wasm with fetch() wherever fetch exists,
# which Node.js 18 and later have but cannot use on a file path.
#
#   scripts/wasm-node.sh PROGRAM.js ARGS...    (also CMake's emulator for try_run checks)
#
# Sourced, it only sets NODE_PATH, for emcc and emcmake.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  flags=()
  # The flag exists only where node has fetch; older Node.js refuses unknown flags.
  node --no-experimental-fetch -e '' 2>/dev/null && flags=(--no-experimental-fetch)
  exec node "${flags[@]}" "$@"
fi
