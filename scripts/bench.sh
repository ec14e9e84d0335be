#!/usr/bin/env bash
# Builds the optimised player's configuration with the tests' support (build/bench) and the
# benchmarks, runs every benchmark three times and prints the medians, then the table of the speed
# goals (bench/goals/goals.cpp): each row a ratio of two figures of this run, its goal and whether
# it meets it, with the machine's load average before and after the run. Timings are noisy on a
# busy machine: read the table with the load beside it. Options go to ky_benchmarks, for example
# --benchmark_filter=MetaBalls. A goal missed is shown, never an error; the test command runs no
# benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# A tree of its own, configured with the tests: the benchmarks that run the player program, count
# GL calls or write a production use the test support (a tree without tests leaves them out). Its
# libraries are the player's, so ccache shares their objects with scripts/play.sh's tree.
build=${KY_BENCH_BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
cmake --build "$build" --target benchmarks

run=("$build/bench/ky_benchmarks" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
     "$@")
# The GL benchmarks need a display: a virtual one when there is none.
if [ -z "${DISPLAY:-}" ]; then
  run=(xvfb-run -a -s "-screen 0 1280x720x24 -noreset" "${run[@]}")
fi

load() { cut -d' ' -f1-3 /proc/loadavg; }
before=$(load)
echo "load average before: $before"
"${run[@]}" </dev/null
echo "load average before: $before; after: $(load) (1, 5 and 15 minutes; $(nproc) cores)"
