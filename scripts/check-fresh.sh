#!/usr/bin/env bash
# Checks the README's two commands on a bare Debian 12: makes a minimal bookworm system with
# debootstrap in a temporary folder, clones this checkout's committed HEAD into it (without
# ../shared beside it), runs `bash scripts/test.sh` there, then `bash scripts/run.sh` under Xvfb
# until the window is up, and checks that the program's page shows the header ("PISTONVEIL")
# and the game library. Says PASS, or FAIL with the stage that failed; exits non-zero on failure.
#
# Needs root, network access to the Debian archive and the npm registry, about 15 GB free under
# TMPDIR (default /var/tmp) and an hour or more. Installs debootstrap on this machine if missing.
# The system's mounts (/proc, /sys, /dev, /dev/pts, /dev/shm) exist only in a private mount
# namespace and end with it; its processes run in a PID namespace of their own, so the kernel
# ends every one of them when the inside ends, however it ends. Logs stay in the folder it
# names; the system itself is removed (PV_FRESH_KEEP=1 keeps it).
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD

if ((EUID != 0)); then
  echo "check-fresh: needs root (debootstrap, mounts)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/var/tmp}/pv-fresh-XXXXXX")
root=$work/root
logs=$work/logs
mkdir -p "$logs"
stage=preparing
started=$SECONDS

say() { printf 'check-fresh: %s\n' "$*"; }

begin() {
  stage=$1
  say "$(date -u +%H:%M:%S) $stage"
}

finish() {
  local status=$?
  # The mounts belong to the namespace that has ended; unmount anything that is still visible.
  if grep -q " $root/" /proc/self/mountinfo; then umount -R -l "$root"/* 2>/dev/null || true; fi
  if grep -q " $root/" /proc/self/mountinfo; then
    say "mounts remain under $root; not removing it"
  elif [ -z "${PV_FRESH_KEEP:-}" ]; then
    rm -rf "$root"
  fi
  local minutes=$(((SECONDS - started) / 60))
  if ((status == 0)); then
    say "PASS after ${minutes} min (logs in $logs)"
  else
    say "FAIL at the stage \"$stage\" after ${minutes} min (logs in $logs)"
  fi
}
trap finish EXIT

begin "host tools"
need=()
command -v debootstrap >/dev/null || need+=(debootstrap)
command -v git >/dev/null || need+=(git)
if ((${#need[@]})); then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}" >"$logs/host-tools.log" 2>&1
fi

begin "bare Debian 12 (debootstrap)"
sources=/etc/apt/sources.list.d/debian.sources
mirror=$(awk '$1 == "URIs:" { print $2; exit }' "$sources")
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$logs/debootstrap.log" 2>&1
# The machine's own package sources, name service and certificate authorities.
rm -f "$root/etc/apt/sources.list"
cp "$sources" "$root/etc/apt/sources.list.d/"
cp /etc/resolv.conf /etc/hosts "$root/etc/"
if [ -d /usr/local/share/ca-certificates ]; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
mkdir -p "$root/etc/ssl/certs"
cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/"
# npm's settings (registry, certificates, credentials), copied without being shown.
for file in /etc/npmrc /root/.npmrc /usr/etc/npmrc; do
  if [ -f "$file" ]; then
    mkdir -p "$root$(dirname "$file")"
    install -m 600 "$file" "$root$file"
  fi
done

begin "clone without ../shared"
git clone -q "$checkout" "$root/root/pistonveil"
say "testing commit $(git -C "$root/root/pistonveil" log -1 --format='%h %s')"

# What runs inside the system: the two commands, then the page check. Its own stage names
# go to the stage file, so a failure names where it happened.
cat >"$root/root/inside.sh" <<'INSIDE'
#!/bin/bash
set -euo pipefail
cd /root/pistonveil
begin() { echo "$1" >/root/stage; echo "check-fresh (inside): $(date -u +%H:%M:%S) $1"; }

begin "bash scripts/test.sh"
bash scripts/test.sh >/root/logs/test.log 2>&1

begin "bash scripts/run.sh under Xvfb"
exec 3>/root/display
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/root/logs/xvfb.log 2>&1 &
xvfb=$!
exec 3>&-
until [ -s /root/display ]; do kill -0 "$xvfb" || exit 1; sleep 0.2; done
export DISPLAY=:$(head -n1 /root/display)
bash scripts/run.sh >/root/logs/run.log 2>&1 &
program=$!
trap 'kill "$program" "$xvfb" 2>/dev/null || true' EXIT
window=
waited=0
until [ -n "$window" ]; do
  kill -0 "$program" 2>/dev/null || { echo "run.sh ended before its window showed"; exit 1; }
  # run.sh builds first; an hour without a window is a hang.
  ((waited++ < 3600)) || { echo "no window after an hour"; exit 1; }
  sleep 1
  window=$(xdotool search --onlyvisible --name '^Pistonveil - Steampunk Game Trainer & Creator$' 2>/dev/null | head -n1 || true)
done
echo "window $window: $(xdotool getwindowname "$window")"
# The window's picture once its page has had time to draw, for a look afterwards.
sleep 5
import -window root /root/logs/run-window.png
kill "$program"
wait "$program" 2>/dev/null || true

begin "page shows the header and the game library"
# The program that run.sh built and started, now driven by the end-to-end harness.
python3 - <<'PY'
import sys
sys.path.insert(0, "tests/e2e")
from pvdriver import Harness, wait_until

with Harness(program="/root/pistonveil/build/release/src/shell/pistonveil") as app:
    app.wait_for_page()
    header = wait_until(lambda: app.session.execute(
        "return document.querySelector('header')?.innerText ?? ''"), 60, "the header")
    assert "PISTONVEIL" in header, header
    games = wait_until(lambda: app.session.execute(
        "const library = document.querySelector('[aria-label=\"Game Library\"]');"
        "return library ? library.querySelectorAll('[aria-label^=\"Delete \"]').length : 0"), 60, "the game library")
    app.screenshot("fresh-page")
    print(f"header shows PISTONVEIL; the game library lists {games} games")
PY
cp -r build/release/e2e/. /root/logs/ 2>/dev/null || true
echo passed >/root/stage
INSIDE
chmod +x "$root/root/inside.sh"
mkdir -p "$root/root/logs"

begin "inside the bare system"
# A private mount namespace whose root is the new system (pivot_root, not chroot: the web
# view's sandbox makes user namespaces, which the kernel refuses inside a chroot), and a PID
# namespace whose first process is the shell below: when it ends, the kernel ends every process
# left inside, so nothing outlives the check. /proc is that namespace's own.
set +e
unshare --mount --propagation private --pid --fork -- bash -euo pipefail -c '
  root=$1
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --bind /sys "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount --bind /dev/shm "$root/dev/shm"
  cd "$root"
  mkdir -p old-root
  pivot_root . old-root
  cd /
  umount -l /old-root
  rmdir /old-root
  status=0
  env -i HOME=/root LANG=C.UTF-8 TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt /root/inside.sh || status=$?
  umount /dev/shm /dev/pts /dev /sys /proc 2>/dev/null || umount -l /dev/shm /dev/pts /dev /sys /proc 2>/dev/null || true
  exit $status
' check-fresh "$root" 2>&1 | tee "$logs/inside.log"
status=${PIPESTATUS[0]}
set -e
cp -r "$root/root/logs/." "$logs/" 2>/dev/null || true
inner=$(cat "$root/root/stage" 2>/dev/null || echo "starting the system")
if ((status != 0)) || [ "$inner" != passed ]; then
  stage=$inner
  [ -f "$logs/test.log" ] && tail -n 40 "$logs/test.log"
  exit 1
fi
stage=done
