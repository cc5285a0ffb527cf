#!/usr/bin/env bash
# scripts/wine-run.sh against a stand-in wine that behaves as each case's plan says, one word per
# start: "silent" ends with status 1 and no output (wine failing to start the program), "fails"
# prints a line and ends with status 1, "passes" prints a line and ends with status 0.
set -euo pipefail
wrapper=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/pv-wine-run-test-XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
cat >"$work/bin/wine" <<'WINE'
#!/usr/bin/env bash
starts=$(($(cat "$PV_STARTS") + 1))
echo "$starts" >"$PV_STARTS"
read -r -a plan <"$PV_PLAN"
case ${plan[starts - 1]} in
  silent) exit 1 ;;
  fails) echo "$1: 1 test failed"; exit 1 ;;
  passes) echo "$1: all tests passed"; exit 0 ;;
esac
WINE
chmod +x "$work/bin/wine"

failures=0
# plan | status | starts | what the wrapper prints on standard output
while IFS='|' read -r plan status starts shown; do
  echo "$plan" >"$work/plan"
  echo 0 >"$work/starts"
  set +e
  output=$(PATH="$work/bin:$PATH" PV_PLAN="$work/plan" PV_STARTS="$work/starts" bash "$wrapper" test.exe 2>/dev/null)
  got=$?
  set -e
  if [ "$got|$(cat "$work/starts")|$output" != "$status|$starts|$shown" ]; then
    echo "FAIL: plan \"$plan\": status $got, $(cat "$work/starts") starts, output \"$output\";" \
         "expected status $status, $starts starts, output \"$shown\""
    failures=$((failures + 1))
  fi
done <<'CASES'
passes|0|1|test.exe: all tests passed
fails passes|1|1|test.exe: 1 test failed
silent passes|0|2|test.exe: all tests passed
silent fails|1|2|test.exe: 1 test failed
silent silent passes|1|2|
CASES

((failures == 0)) && echo "wine-run: every case as expected"
exit $((failures != 0))
