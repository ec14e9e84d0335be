#!/usr/bin/env bash
# The test command, in four stages, each test run once, in the build that catches what it exists
# for: every test built with AddressSanitizer and UndefinedBehaviorSanitizer (clang, so that the
# fuzz targets get libFuzzer) and run under a virtual X server with SDL's dummy audio driver, but
# those labelled "optimised" (first, alone, players several at once beside busy loops); the
# threaded tests, with the player program and its suites that play, seek, watch and capture,
# built again with ThreadSanitizer and run; the player built optimised with GCC (in a Release
# build of its own, beside scripts/play.sh's build/release) with the test programs that hold the
# tests labelled "optimised" (the optimised program's timing and output, the whole sample
# production frame by frame), which run there alone; last, the Windows form of the libraries built
# for i686 and x86-64 and its tests run under Wine (scripts/build-windows.sh). Each stage's heading
# says when it began; at the end (pass or fail) a table gives each stage's time and the ten slowest
# tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=${KY_TEST_BUILD_DIR:-build/test}
tsan_build=${KY_TSAN_BUILD_DIR:-build/tsan}
release_build=${KY_RELEASE_TEST_BUILD_DIR:-build/release-test}
# ccache keys objects by paths below the clone's root and not by the folder a compiler ran in, so
# that another clone of the same code (CI takes a fresh one each time) finds them again.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
# A file not in the cache is compiled once: its dependencies come from the compiler's own list, with
# no second pass of the preprocessor.
export CCACHE_DEPEND=true
# The sanitized configurations: line tables are all the debug information a sanitizer's report
# needs, lld links the test programs in a fraction of the time, and the test programs' own code,
# instrumented like the rest, is not optimised: that halves its build (the libraries keep -O2).
configure_sanitized() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKY_SANITIZE="$2" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DKY_TEST_OPTIMISATION=-O0
}

start=$SECONDS
# What the run cost, printed at its end whether it passed or not: each stage's time and the ten
# slowest tests (from the JUnit reports CTest writes), so that growth shows when it comes.
report=$PWD/build/test-report
rm -rf "$report"
mkdir -p "$report"
stages=()
stage_started=
stage_name=
stage_end() {
  [ -n "$stage_name" ] && stages+=("$((SECONDS - stage_started))	$stage_name")
  stage_name=
}
stage() {
  stage_end
  echo "== $1 (at $((SECONDS - start)) s)"
  stage_name=$1
  stage_started=$SECONDS
}
print_cost() {
  local status=$?
  # The report never changes the run's status: nothing in it may end the script early.
  set +e
  stage_end
  echo "== what the run cost ($((SECONDS - start)) s in all; exit status $status)"
  printf '%6s  %s\n' s stage
  local line
  for line in "${stages[@]}"; do
    printf '%6s  %s\n' "${line%%$'\t'*}" "${line#*$'\t'}"
  done
  echo "   the ten slowest tests:"
  # CTest's JUnit report: one <testcase name=... time=...> element per test. (sed reads all that
  # sort writes: head would stop reading after ten lines, and sort, writing on, would die of
  # SIGPIPE.)
  for file in "$report"/*.xml; do
    [ -f "$file" ] || continue
    sed -n 's/.*<testcase name="\([^"]*\)".* time="\([0-9.]*\)".*/\2\t\1/p' "$file" |
      sed "s|\$|\t$(basename "$file" .xml)|"
  done | sort -t$'\t' -k1,1 -rn | sed -n 1,10p |
    while IFS=$'\t' read -r time name build; do printf '%6.0f  %s (%s)\n' "$time" "$name" "$build"; done
  return "$status"
}
trap print_cost EXIT
stage "AddressSanitizer and UndefinedBehaviorSanitizer: build"
configure_sanitized "$build" address,undefined
cmake --build "$build"
stage "ThreadSanitizer: build of the threaded tests and of the player they run"
configure_sanitized "$tsan_build" thread
cmake --build "$tsan_build" --target threads_tests
# The player's own configuration (scripts/play.sh), so that ccache shares its objects, with the
# test programs whose tests this build runs (the target optimised_tests: see "optimised" in
# cmake/KyTargets.cmake). Their own code only calls the optimised libraries: it is not optimised,
# which takes a fifth off their build. The other test programs are built by clang above, where they
# run; the benchmarks are built by scripts/bench.sh, which runs them.
stage "Release (GCC): build of the player and of the tests it runs"
cmake -S . -B "$release_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DKY_TEST_OPTIMISATION=-O0
cmake --build "$release_build" --target player sample_production optimised_tests

export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# LeakSanitizer is kept from tracking dynamic TLS blocks through __tls_get_addr: after the GL
# driver's libraries (which hold such blocks) come and go, its record of the main thread's blocks
# can hold a stale entry, and its exit-time scan then crashes in its own thread tracer ("Tracer
# caught signal 11") after every test of the program has passed. The blocks are still scanned as
# the heap blocks they are, reached from the thread's own TLS.
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0
# The player program's runs meet races of Mesa's own threads, which tests/tsan.supp names.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}:suppressions=$PWD/tests/tsan.supp
# A GL test that cannot make a context fails here instead of skipping (it skips in runs by hand),
# and SDL opens the virtual X display or nothing: it would otherwise fall back to another video
# driver whose GL stack the leak suppressions do not cover.
export KY_TEST_REQUIRE_GL=1
export SDL_VIDEODRIVER=x11
# Every test runs once: a test that fails, fails the command. No retry: a fault that shows half
# the time, a fuzz crash found once or a data race must not pass on a second try. The X server does
# not reset when its last client leaves: a test connecting meanwhile would be refused.
# run_ctest report build jobs ctest-options...: the report names the JUnit file of the run's
# timings; jobs is how many tests run at once.
run_ctest() {
  xvfb-run -a -s "-screen 0 1280x720x24 -noreset" \
    ctest --test-dir "$2" --output-on-failure -j"$3" --timeout 900 \
    --output-junit "$report/$1.xml" "${@:4}" </dev/null
}
cores=$(nproc)

stage "ThreadSanitizer: threaded tests"
LP_NUM_THREADS=${LP_NUM_THREADS:-2} run_ctest tsan "$tsan_build" "$cores" -L threads
# llvmpipe rasterises in the calling thread (LP_NUM_THREADS=0): with its driver threads winding
# down at exit, LeakSanitizer's exit-time check could crash in its own thread tracer after every
# test of the program had passed.
# The sanitized tests wait a part of their time on the programs and tools they start (one core of
# two stood idle a tenth of the stage): one test more than the cores keeps them busy. The
# optimised tests time the program, and the threaded ones keep every core busy: one a core.
stage "AddressSanitizer and UndefinedBehaviorSanitizer: every test but the optimised build's"
LP_NUM_THREADS=0 run_ctest sanitized "$build" "$((cores + 1))" -LE optimised
stage "Release: the tests labelled optimised"
run_ctest optimised "$release_build" "$cores" -L optimised
# Last, and on every machine: the Windows cross build with its tests under Wine. A stage run only
# where the cross toolchain happens to be installed would be skipped on every fresh machine.
stage "Windows: cross builds (mingw-w64) and their tests under Wine"
KY_WINDOWS_HOST_BUILD_DIR="$release_build" KY_TEST_REPORT=$report scripts/build-windows.sh
echo "== all stages passed in $((SECONDS - start)) s"
