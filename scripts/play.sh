#!/usr/bin/env bash
# Builds the player (optimised) and plays the bundled sample production. Options go to the player,
# which runs in the build's data folder (where data.ky lies) with its paths meaning what they mean
# where this script was run (scripts/run-player.sh).
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh

build=${KY_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$build"

cd "$here"
exec "$root/scripts/run-player.sh" "$(cd "$root" && cd "$build" && pwd)" "$@"
