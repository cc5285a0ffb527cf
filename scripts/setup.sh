#!/usr/bin/env bash
# Installs everything Pistonveil needs to build, run and test on Debian 12.
# Safe to run again: apt and npm skip what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build and tests
  build-essential cmake ninja-build pkg-config git psmisc
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # core libraries
  nlohmann-json3-dev libtbb-dev libicu-dev libexpat1-dev libcurl4-openssl-dev
  libzydis-dev libbrotli-dev brotli libspdlog-dev libfmt-dev
  # window and web view
  libgtk-3-dev libwebkit2gtk-4.1-dev
  # GUI and browser tests
  xvfb xauth imagemagick xdotool x11-utils webkit2gtk-driver chromium
  fonts-noto-color-emoji   # the tab labels carry emoji
  # test servers and certificates
  python3 openssl ca-certificates
  # fuzzing
  clang libclang-rt-14-dev
  # Windows cross build, run under wine
  g++-mingw-w64-x86-64-posix wine wine64
  # benchmark peer
  scanmem
)

wait_for_apt() {
  while fuser /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock >/dev/null 2>&1; do
    echo "setup: waiting for another package manager to finish" >&2
    sleep 3
  done
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# The machine image ships Node.js 20 with npm 11; Debian's own is older.
command -v node >/dev/null || missing+=(nodejs npm)

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  wait_for_apt
  apt-get update -q
  wait_for_apt
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ -f frontend/package.json ]; then
  (cd frontend && if [ -f package-lock.json ]; then npm ci --no-audit --no-fund; else npm install --no-audit --no-fund; fi)
fi
