#!/usr/bin/env bash
# Builds Pistonveil and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/node-env.sh
cmake --preset release >/dev/null
cmake --build --preset release --target pistonveil
exec build/release/src/shell/pistonveil "$@"
