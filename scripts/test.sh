#!/usr/bin/env bash
# Builds everything and runs every test: unit tests under ASan/UBSan, the front end's tests,
# the end-to-end tests of the real program under Xvfb, the fuzzers for a bounded number of
# inputs, and the Windows build of process access under wine. Exits non-zero on any failure.
# Prints each stage's duration as it ends and all of them with the total at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
stage_name=
stage_started=$SECONDS
durations=()

# A continuous-integration run: CI set to anything but "", "0" or "false", the same rule as the
# real-table tests' (tests/import/ce_table_test.cpp).
in_ci() {
  case "${CI:-}" in '' | 0 | false) return 1 ;; esac
}

# Minutes and seconds: 2m05s.
span() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

end_stage() {
  [ -n "$stage_name" ] || return 0
  local line
  line="$(span $((SECONDS - stage_started)))  $stage_name"
  durations+=("$line")
  printf '==== %s\n' "$line"
  stage_name=
}

stage() {
  end_stage
  stage_name=$*
  stage_started=$SECONDS
  printf '\n==== %s\n' "$*"
}

summary() {
  local status=$? failed=$stage_name
  end_stage
  printf '\n==== durations\n'
  printf '  %s\n' "${durations[@]}"
  printf '  %s  total\n' "$(span $((SECONDS - started)))"
  ((status == 0)) || printf '==== FAILED in the stage "%s" (status %d)\n' "$failed" "$status"
}
trap summary EXIT

stage "set-up"
bash scripts/setup.sh
source scripts/node-env.sh

if [ -f frontend/package.json ]; then
  stage "front end: lint, types and unit tests"
  (cd frontend && npm run --silent check)
fi

stage "C++ unit tests (ASan + UBSan)"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j "$(nproc)"
# ctest lists the skipped tests without their reason.
[ -d ../shared/fixtures/ct ] || in_ci || echo "real-table tests skipped: ../shared/fixtures/ct not found"

stage "release build and end-to-end tests"
cmake --preset release >/dev/null
cmake --build --preset release
# The heap policy tests run only without the sanitizer, whose allocator keeps its own heap.
ctest --preset release-heap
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

end_stage
printf '\n==== all tests passed\n'
