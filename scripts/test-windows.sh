#!/usr/bin/env bash
# Cross-builds the records and process access for 64-bit Windows and runs their tests under
# wine, in a wine prefix of its own that is removed afterwards. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

prefix=$(mktemp -d "${TMPDIR:-/tmp}/pv-wine-XXXXXX")
export WINEPREFIX=$prefix WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY

cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT

# A running server and a prefix set up before the first test: otherwise every test program
# waits for wine to start (or set up the prefix) on its own.
wineserver -p
wineboot --init </dev/null >/dev/null 2>&1

cmake --preset windows >/dev/null
cmake --build --preset windows -j4
# Every failing test fails the run; only a test program that wine failed to start is started once
# more (scripts/wine-run.sh, the tests' emulator).
ctest --preset windows -j4
