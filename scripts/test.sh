#!/usr/bin/env bash
# Builds everything and runs every test: unit tests under ASan/UBSan, the front end's tests,
# the end-to-end tests of the real program under Xvfb, the fuzzers for a bounded number of
# inputs, and the Windows build of process access under wine. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh

stage() { printf '\n==== %s\n' "$*"; }

if [ -f frontend/package.json ]; then
  stage "front end: lint, types and unit tests"
  (cd frontend && npm run --silent check)
fi

stage "C++ unit tests (ASan + UBSan)"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j "$(nproc)"

stage "release build and end-to-end tests"
cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset e2e

if [ -f frontend/package.json ]; then
  stage "front end: browser test"
  (cd frontend && npm run --silent e2e)
fi

stage "fuzzers"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzzers
ctest --preset fuzz -j "$(nproc)"

if [ -x scripts/test-windows.sh ]; then
  stage "Windows build under wine"
  bash scripts/test-windows.sh
fi

stage "all tests passed"
