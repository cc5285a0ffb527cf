#!/usr/bin/env bash
# Runs one Windows program under wine: the emulator of the Windows build's tests.
# On a loaded machine wine has been seen to fail to start a program at all: the process ends at
# once with a failure status and no output whatsoever. That failure alone is tried once more;
# every other answer (any output, any status with output) is the program's own and stands.
set -uo pipefail

out=$(mktemp "${TMPDIR:-/tmp}/pv-wine-out-XXXXXX")
err=$(mktemp "${TMPDIR:-/tmp}/pv-wine-err-XXXXXX")
trap 'rm -f "$out" "$err"' EXIT

for attempt in 1 2; do
  wine "$@" >"$out" 2>"$err"
  status=$?
  if ((status == 0)) || [ -s "$out" ] || [ -s "$err" ]; then break; fi
  if ((attempt == 1)); then
    echo "wine-run: $1 ended with status $status and no output, as when wine fails to start it; running it once more" >&2
  fi
done
cat "$out"
cat "$err" >&2
exit "$status"
