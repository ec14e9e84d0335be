#!/usr/bin/env bash
# Builds the player (optimised) and plays the bundled sample production.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=${KY_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$build"

# The player reads data.ky from its working directory: the sample production is built there.
cd "$build/data" && exec "../player/player" "$@"
