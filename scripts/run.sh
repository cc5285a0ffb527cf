#!/usr/bin/env bash
# Builds Pistonveil and starts it. On a built checkout nothing is installed, configured or built
# again, and the program starts at once.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/node-env.sh
# The build re-runs CMake by itself when a CMake file changed; the configure here is needed only
# for a new build folder, changed presets or a Node.js that set-up has installed since.
generated=build/release/build.ninja
if [ ! -f "$generated" ] || [ CMakePresets.json -nt "$generated" ] ||
   { [ -e .tools/node ] && [ .tools/node -nt "$generated" ]; }; then
  cmake --preset release >/dev/null
else
  echo "run: build/release is configured; configure skipped"
fi
cmake --build --preset release --target pistonveil
exec build/release/src/shell/pistonveil "$@"
