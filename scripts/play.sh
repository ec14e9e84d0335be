#!/usr/bin/env bash
# Builds the player (optimised) and plays the bundled sample production.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=${KY_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$build"

player="$build/player/player"
if [ ! -x "$player" ]; then
  echo "The libraries are built; the player program is not part of this version yet."
  exit 0
fi
cd "$build/data" && exec "../player/player" "$@"
