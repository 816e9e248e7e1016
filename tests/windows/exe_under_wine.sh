#!/usr/bin/env bash
# zadsplash.exe under Wine where a table of command lines (compare_cli.cmake) cannot
# take it: with pipes that stay open or close early, with Windows' own rules for names,
# and ended by Ctrl-C (Wine hands a SIGINT to the
# console's handlers as CTRL_C_EVENT) while files are in the temporary folder:
#  - while it keeps standard input (the pipe holds an image's first bytes and stays
#    open): the kept input, which the system deletes with its handle;
#  - while it converts a large image with --strict: the file that the program keeps the
#    output in until it is known to have no warning, which the program's handler
#    removes, and the library's new file beside it, which the system deletes with its
#    handle.
# Each time the program must end with STATUS_CONTROL_C_EXIT, leave the Wine prefix's
# temporary folder as it was and write no output. A reader of standard output that
# leaves early is told in the Linux program's words. Names that differ only in their
# letters' case are one file on Windows.
#   exe_under_wine.sh WINE ZADSPLASH_EXE LINUX_ZADSPLASH WORK_DIR IMAGE
set -euo pipefail
wine="$1" program="$2" linux="$3" work="$4" image="$5"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
temporary=("$WINEPREFIX"/drive_c/users/*/Temp)
temporary="${temporary[0]}"
mkdir -p "$temporary"
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

entries() { ls -A "$temporary"; }

# Waits (up to 20 s) until the temporary folder holds more than the count it held.
await_new_file() {
  local count="$1"
  for _ in $(seq 2000); do
    [[ "$(entries | wc -l)" -gt "$count" ]] && return 0
    sleep 0.01
  done
  return 1
}

# The program's exit status after Ctrl-C: STATUS_CONTROL_C_EXIT, 0xC000013A, of which a
# POSIX parent sees the low byte.
interrupted=$((0xC000013A & 0xFF))

check_after() {
  local what="$1" status="$2" before="$3"
  [[ "$status" -eq "$interrupted" ]] || fail "$what: exit status $status, not $interrupted (Ctrl-C)"
  [[ "$(entries)" == "$before" ]] || fail "$what: the temporary folder holds [$(entries)], before [$before]"
  [[ ! -e out.hex && ! -e out.bin ]] || fail "$what: an output was written"
}

# Standard input held open after the first bytes of a PNG.
before="$(entries)"
count="$(entries | wc -l)"
mkfifo input
"$wine" "$program" convert - -o out.hex < input 2> input.err &
pid=$!
exec 3> input
head -c 16 "$image" >&3
await_new_file "$count" || fail "standard input: no kept input appeared"
kill -INT "$pid"
status=0
wait "$pid" || status=$?
exec 3>&-
check_after "standard input" "$status" "$before"

# A conversion of some hundred milliseconds, its output kept in the temporary folder
# until it is known to have no warning.
"$linux" convert "$image" --resize 6000x6000 -o large.bin -q
"$linux" show large.bin -o large.png -q
rm large.bin
before="$(entries)"
count="$(entries | wc -l)"
"$wine" "$program" convert large.png -o out.bin --strict 2> large.err &
pid=$!
await_new_file "$count" || fail "strict: no temporary output appeared"
kill -INT "$pid"
status=0
wait "$pid" || status=$?
[[ "$status" -ne 0 ]] || fail "strict: the conversion was done before Ctrl-C came; take a larger image"
check_after "strict" "$status" "$before"

# A reader that takes ten bytes of the large image's Intel HEX and leaves.
before="$(entries)"
for side in linux windows; do
  command=("$linux")
  [[ "$side" == windows ]] && command=("$wine" "$program")
  set +e
  "${command[@]}" convert large.png -o - -f hex 2> "early.$side.err" | head -c 10 > /dev/null
  status="${PIPESTATUS[0]}"
  set -e
  [[ "$status" -eq 1 ]] || fail "early reader: $side exit status $status, not 1"
done
cmp -s early.linux.err early.windows.err ||
  fail "early reader: Linux says [$(cat early.linux.err)], Windows [$(cat early.windows.err)]"
[[ "$(entries)" == "$before" ]] || fail "early reader: the temporary folder holds [$(entries)], before [$before]"

# Outputs whose names differ in case only: the file systems of Windows take them for one.
mkdir -p out sub
cp "$image" a.png
cp "$image" sub/A.png
status=0
"$wine" "$program" convert a.png sub/A.png -O out > case.out 2> case.err || status=$?
[[ "$status" -eq 2 ]] || fail "letter case: exit status $status, not 2"
grep -q 'would both be written to out' case.err || fail "letter case: [$(cat case.err)]"
status=0
"$wine" "$program" convert a.png -o A.PNG -f hex > case.out 2> case.err || status=$?
[[ "$status" -eq 2 ]] || fail "letter case: the image replaced: exit status $status, not 2"
[[ -z "$(ls out)" ]] || fail "letter case: a refused command wrote [$(ls out)]"

[[ "$failures" -eq 0 ]] || exit 1
echo "Ctrl-C left no file behind, twice; an early reader is told alike; names are one file in any case"
